#pragma once
// The repair steps that work on the triangles as a list, before any surface is built:
// welding, removing degenerate and duplicate faces, removing unused vertices, and the
// topology count that tells which later steps are needed. No CGAL here.

#include "repair/detail/repair_soup.h"
#include "repair/mesh_repair.h"

#include <cstdint>
#include <optional>

namespace ZedirOruveved::RepairDetail {

// Merges vertices with identical coordinates (0 and -0 are one) and, with a positive
// distance, vertices closer than it into the earliest vertex of each group, which keeps
// its position. Faces keep their place; a face may come out with a repeated corner.
// - Needs finite coordinates.
// - Gives nothing when the distance puts too many vertices near one another to compare.
std::optional<RepairStep> weldVertices(RepairSoup& soup, double distance);

// Removes faces with a repeated corner or an area the analysis counts as none.
RepairStep removeDegenerateFaces(RepairSoup& soup);

// Removes every face whose corner set an earlier face already has, in any order.
RepairStep removeDuplicateFaces(RepairSoup& soup);

// Moves each point from `firstCopy` on (a copy that splitting a non-manifold vertex or
// edge made, at the same place as the original) a thousandth of the way towards the
// centre of its own neighbours, so that the split sectors no longer touch: a pinch the
// topology no longer sees would still make an exact Boolean refuse the mesh.
void separateCopies(RepairSoup& soup, std::size_t firstCopy);

// Drops vertices no face uses and renumbers the rest in their order.
RepairStep removeUnusedVertices(RepairSoup& soup);

// How the faces meet along their edges.
struct SoupTopology {
    std::uint64_t boundaryEdges = 0;     // used by one face
    std::uint64_t nonManifoldEdges = 0;  // used by more than two
    std::uint64_t inconsistentEdges = 0; // two faces running the same way along it
    std::uint64_t zeroAreaFaces = 0;     // counted as degenerate by the analysis
};
SoupTopology soupTopology(const RepairSoup& soup);

} // namespace ZedirOruveved::RepairDetail
