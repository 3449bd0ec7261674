#pragma once
// The Boolean done where the operands meet. Notation: the operands are A (the source)
// and B (the cut mesh); a candidate is a triangle of one whose box overlaps a triangle
// box of the other; a patch is an operand's candidates, the curve the edges where the
// corefined patches meet; a region is a largest set of an operand's refined triangles
// connected across edges off the curve.
// Only the patches are corefined in exact arithmetic: an edge that the other operand
// meets lies in both its triangles' boxes, so the edges between a patch and the rest
// are never cut, and the refined patch fits back onto the untouched triangles by vertex
// number. Each region lies wholly inside, outside or on the other operand (the curve
// bounds it), so one exact point location decides it; the preset keeps or drops it.

#include "dispatch_flags.h"
#include "fragment.h"
#include "operand_input.h"

#include <vector>

namespace ZedirOruveved::Engine {

enum class LocalOutcome {
    Done,        // fragments hold the result; none when it is empty
    NotCuttable, // an operand does not bound a volume, or the result would not be a manifold
    Undecided,   // both operands bound a volume, but a step could not decide locally: the
                 // whole-mesh corefinement must answer
};

// Computes one Boolean locally.
// - Gives the exact surface that the whole-mesh corefinement gives, rounded, cleaned and
//   ordered the same way. A cut face whose points are cocircular may be triangulated
//   another way; where rounding left slivers there, their clean-up may then move a vertex
//   by up to the rounding reach that the whole mesh's does not (sliver_cleanup.h).
// - Coplanar overlaps keep A's copy: facing the same way in a union or an intersection,
//   facing opposite ways in a difference; the other cases keep neither copy.
// - Throws std::bad_alloc when memory runs out; CGAL's own exceptions may pass too.
LocalOutcome computeLocalBoolean(const OperandMesh& source, const OperandMesh& cut, BooleanPreset preset,
                                 std::vector<Fragment>& fragments);

} // namespace ZedirOruveved::Engine
