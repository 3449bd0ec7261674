#pragma once
// Turning an operand into an exact mesh the corefinement can cut. Corefinement needs
// each operand to bound a volume: closed, manifold, free of degenerate faces and
// self-intersections, and oriented so that the outermost shells face outward. The checks
// run on doubles with exact predicates, so their answers are exact.

#include "exact_mesh.h"
#include "operand_input.h"

namespace ZedirOruveved::Engine {

// Builds the exact mesh of an operand.
// - False when the operand does not bound a volume; `mesh` is then unspecified.
bool buildCuttableOperand(const OperandMesh& operand, ExactMesh& mesh);

} // namespace ZedirOruveved::Engine
