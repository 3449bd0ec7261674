#pragma once
// The faces wound against their neighbours. The analysis only says that orientation is
// inconsistent (some edge shared by two faces is traversed the same way by both), which
// a viewer cannot show. Here the faces of each edge-connected piece are split into the
// two classes that consistent winding would need (two faces across an edge of two uses
// are in the same class when they traverse it in opposite directions, in different
// classes otherwise), and the smaller class of each piece counts as flipped. A flipped
// face among clean ones is one class of its own, so exactly it is found.
//
// The faces taken in are those the analysis puts on edges: corners within the vertex
// count and not degenerate. Edges of one use or of more than two link nothing, as in the
// analysis's component count.

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"

#include <cstdint>
#include <vector>

namespace ZedirOruveved {

// The flipped faces of `mesh`, in ascending order; empty when orientation is consistent.
// When a piece splits into two classes of equal size, the class without the piece's
// first face counts as flipped. A piece that cannot be wound consistently at all (a
// Moebius strip) is split by a walk from its first face, and the walk's smaller class is
// given.
// - Needs `analysis` to be the analysis of `mesh` with its issues collected.
std::vector<std::uint64_t> flippedFaces(const PrintMesh& mesh, const MeshAnalysisResult& analysis);

} // namespace ZedirOruveved
