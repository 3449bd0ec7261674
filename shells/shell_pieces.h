#pragma once
// The pieces of a solid of several shells: each outermost shell together with every
// shell nested inside it (its cavities, the islands in them, and so on), as a mesh of
// its own. Pieces come in the order of their outermost shells.

#include "shell_structure.h"

#include "geometry/print_mesh.h"

#include <vector>

namespace ZedirOruveved {

// Splits a mesh into its pieces.
// - Needs the structure describeShells gave for this mesh, with nesting decided.
// - Each piece keeps the triangles in mesh order and only the vertices they use, in the
//   order of first use; coordinates are copied unchanged.
std::vector<PrintMesh> splitIntoPieces(const PrintMesh& mesh, const ShellStructure& structure);

} // namespace ZedirOruveved
