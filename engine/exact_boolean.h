#pragma once
// The Boolean itself: both operands are checked, corefined in exact arithmetic and
// combined by the preset; the result is split into fragments rounded to doubles.
// Notation: the source is A, the cut mesh B; the union is A + B, the difference A - B,
// the intersection A * B.

#include "dispatch_flags.h"
#include "fragment.h"
#include "operand_input.h"

#include <vector>

namespace ZedirOruveved::Engine {

enum class BooleanStatus {
    Done,        // fragments hold the result; none when it is empty
    NotCuttable, // an operand does not bound a volume, or the result would not be a manifold
};

// How the Boolean is computed. Local corefines only where the operands meet
// (local_boolean.h); WholeMesh hands both whole operands to CGAL's Boolean, the reference
// that Local is held to in the tests and the benchmark.
enum class BooleanPath { Local, WholeMesh };

// Computes one Boolean.
// - Needs nothing of the operands beyond readOperand's checks: a mesh that is open,
//   non-manifold, self-intersecting, degenerate or inside out is NotCuttable.
// - Rounds every vertex to the nearest double once, at the end; removes the slivers
//   that rounding alone made (see sliver_cleanup.h); nothing else moves.
// - Fragments come in a fixed order: by their lexicographically smallest vertex.
// - Both paths give the same verdict and the same exact surface (see local_boolean.h for
//   where its rounding may differ); the local path hands the rare inputs it cannot decide
//   on its own to the whole-mesh one.
// - Throws std::bad_alloc when memory runs out; CGAL's own exceptions may pass too.
BooleanStatus computeBoolean(const OperandMesh& source, const OperandMesh& cut, BooleanPreset preset,
                             std::vector<Fragment>& fragments, BooleanPath path = BooleanPath::Local);

} // namespace ZedirOruveved::Engine
