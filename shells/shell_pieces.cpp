/*
 * Splits a mesh of several shells into separate meshes, one for each outermost shell and
 * everything nested in it. A first pass opens a piece for each shell without a parent, in shell
 * order. A second pass walks each shell's parents up to its outermost shell. A last pass copies
 * the triangles in mesh order, renumbering their corners through one shared vertex map.
 */
#include "shell_pieces.h"

#include "geometry/invariant.h"

#include <cstdint>
#include <limits>

namespace ZedirOruveved {

std::vector<PrintMesh> splitIntoPieces(const PrintMesh& mesh, const ShellStructure& structure)
{
    // The parents must be set and every triangle must have a shell to look up.
    MORVANE_INVARIANT(structure.nestingDecided && structure.shellOfTriangle.size() == mesh.triangles.size());
    const std::size_t count = structure.shells.size();
    // The outermost shell of each shell, found by walking its parents, and its piece.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> pieceOfShell(count, none);
    std::vector<PrintMesh> pieces;
    for (std::uint32_t shell = 0; shell < count; ++shell) {
        if (structure.shells[shell].parent == 0) {
            pieceOfShell[shell] = static_cast<std::uint32_t>(pieces.size());
            pieces.emplace_back();
        }
    }
    for (std::uint32_t shell = 0; shell < count; ++shell) {
        std::uint32_t outermost = shell;
        while (structure.shells[outermost].parent != 0)
            outermost = structure.shells[outermost].parent - 1;
        pieceOfShell[shell] = pieceOfShell[outermost];
    }

    std::vector<std::uint32_t> vertexInPiece(mesh.vertices.size(), none);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        PrintMesh& piece = pieces[pieceOfShell[structure.shellOfTriangle[t]]];
        Triangle triangle = mesh.triangles[t];
        // A vertex belongs to one shell, hence to one piece: one map serves all pieces.
        for (std::uint32_t& corner : triangle) {
            if (vertexInPiece[corner] == none) {
                vertexInPiece[corner] = static_cast<std::uint32_t>(piece.vertices.size());
                piece.vertices.push_back(mesh.vertices[corner]);
            }
            // Only the local copy's corner is rewritten to the piece's own vertex index.
            corner = vertexInPiece[corner];
        }
        piece.triangles.push_back(triangle);
    }
    return pieces;
}

} // namespace ZedirOruveved
