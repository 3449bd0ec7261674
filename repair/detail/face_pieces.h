#pragma once
// The edge-connected pieces of a list of faces: faces joined across every edge they share.

#include "geometry/print_mesh.h"

#include <cstdint>
#include <vector>

namespace ZedirOruveved::RepairDetail {

// Disjoint sets of face numbers (union-find with path halving).
struct FaceSets {
    std::vector<std::uint32_t> parent;
    explicit FaceSets(std::size_t count);
    std::uint32_t root(std::uint32_t face);
    void join(std::uint32_t a, std::uint32_t b) { parent[root(a)] = root(b); }
};

// Faces in one set exactly when a chain of shared edges links them.
FaceSets edgeConnectedPieces(const std::vector<Triangle>& triangles);

} // namespace ZedirOruveved::RepairDetail
