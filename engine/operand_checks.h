#pragma once
// Turning an operand into a mesh the corefinement can cut. Corefinement needs
// each operand to bound a volume: closed, manifold, free of degenerate faces and
// self-intersections, and oriented so that the outermost shells face outward. The checks
// run on doubles with exact predicates, so their answers are exact.

#include "exact_mesh.h"
#include "operand_input.h"
#include "operand_topology.h"

namespace ZedirOruveved::Engine {

// Builds the mesh of an operand, its exact points (exactPoints) included.
// - False when the operand does not bound a volume; `mesh` is then unspecified.
bool buildCuttableOperand(const OperandMesh& operand, RoundedMesh& mesh);

// Builds the mesh of an operand that checkCuttableOperand has accepted, with no check
// repeated; its exact points included.
// - False only should the mesh not take a face, which an accepted operand never makes.
bool buildCheckedOperand(const OperandMesh& operand, RoundedMesh& mesh);

// The same judgement on the flat arrays, with no mesh built: the edges pair up, every
// vertex has one fan, no two faces intersect (operandSelfIntersects), and each shell
// faces outward exactly when an even number of the other shells hold it (its volume's
// sign, summed exactly where rounding could hide it; the nesting by exact point location).
// - On true, `topology` holds the operand's connectivity.
bool checkCuttableOperand(const OperandMesh& operand, OperandTopology& topology);

} // namespace ZedirOruveved::Engine
