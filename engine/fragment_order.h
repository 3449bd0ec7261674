#pragma once
// The order inside a fragment. Corefinement numbers the vertices and faces it makes in
// an order that follows where its working data happens to lie in memory, so the same
// Boolean can come out numbered differently from one run (or thread) to the next. The
// engine hands out every fragment in one canonical order instead: the same operands
// give the same bytes.

#include "fragment.h"

namespace ZedirOruveved::Engine {

// Renumbers a fragment: vertices in lexicographic order of (x, y, z), triangles each
// rotated to start at their smallest index (which keeps their winding) and then in
// lexicographic order.
// - Equal vertices, which only an unremoved sliver can leave, keep their relative order.
void putInCanonicalOrder(Fragment& fragment);

} // namespace ZedirOruveved::Engine
