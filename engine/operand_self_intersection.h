#pragma once
// Whether an operand intersects itself, by the rule of CGAL's does_self_intersect: two
// faces intersect when their triangles meet anywhere beyond what they share in the mesh,
// so touching counts (a vertex resting on another face, faces meeting along a line); two
// faces along one edge intersect only when they fold onto each other (coplanar, on the
// same side of the edge), two faces at one vertex when the side opposite that vertex in
// either meets the other face. A face with collinear corners counts as intersecting.
// The pairs to test come from a box tree joined with itself; CGAL's exact predicates
// decide each pair. Corners are doubles, so the answers are exact.

#include "operand_input.h"

namespace ZedirOruveved::Engine {

// True when two faces of the operand intersect, or a face is degenerate.
// - Two triangles count as one edge's faces when they share two corner indices, as in an
//   operand whose every edge has exactly two faces; sharing one index is one vertex.
// - Stops at the first intersecting pair.
bool operandSelfIntersects(const OperandMesh& operand);

} // namespace ZedirOruveved::Engine
