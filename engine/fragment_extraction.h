#pragma once
// Splitting an exact Boolean result into fragments: one per connected component, each
// with its own vertex numbering, rounded to the nearest doubles.

#include "exact_mesh.h"
#include "fragment.h"

#include <vector>

namespace ZedirOruveved::Engine {

// Splits and rounds a result mesh.
// - Vertices of a fragment keep the mesh's vertex order, triangles its face order.
// - Fragments are ordered by their lexicographically smallest rounded vertex, ties by
//   their first face in the mesh, so the order never depends on anything but the mesh.
// - Each fragment has gone through removeRoundingSlivers.
// - Adds a face property to `result` while it works and removes it again.
std::vector<Fragment> extractFragments(ExactMesh& result);

} // namespace ZedirOruveved::Engine
