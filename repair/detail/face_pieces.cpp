/*
 * Groups faces into edge-connected pieces with a union-find: each undirected edge becomes a key,
 * faces using equal keys are joined, and root() then names each face's piece.
 */
#include "repair/detail/face_pieces.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace ZedirOruveved::RepairDetail {

FaceSets::FaceSets(std::size_t count) : parent(count)
{
    std::iota(parent.begin(), parent.end(), 0u);
}

std::uint32_t FaceSets::root(std::uint32_t face)
{
    while (parent[face] != face) {
        parent[face] = parent[parent[face]];
        face = parent[face];
    }
    return face;
}

FaceSets edgeConnectedPieces(const std::vector<Triangle>& triangles)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> uses;
    uses.reserve(3 * triangles.size());
    for (std::uint32_t face = 0; face < triangles.size(); ++face) {
        const Triangle& t = triangles[face];
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t a = std::min(t[i], t[(i + 1) % 3]);
            const std::uint64_t b = std::max(t[i], t[(i + 1) % 3]);
            // Packing the smaller corner into the high half gives both windings one key: edges 2→1
            // and 1→2 both become 1 << 32 | 2.
            uses.push_back({a << 32 | b, face});
        }
    }
    std::sort(uses.begin(), uses.end());
    FaceSets sets(triangles.size());
    for (std::size_t i = 1; i < uses.size(); ++i) {
        // Sorting places every use of an edge next to the others, so joining neighbours links all
        // its faces, even beyond two.
        if (uses[i].first == uses[i - 1].first)
            sets.join(uses[i].second, uses[i - 1].second);
    }
    return sets;
}

} // namespace ZedirOruveved::RepairDetail
