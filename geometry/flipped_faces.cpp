#include "flipped_faces.h"

#include <algorithm>
#include <cstddef>

namespace ZedirOruveved {
namespace {

struct EdgeUse {
    std::uint64_t key; // (smaller vertex << 32) | larger vertex
    std::uint64_t face;
    bool ascending; // the face runs from the smaller vertex to the larger
};

struct Link {
    std::uint64_t other;
    bool sameDirection; // both faces traverse the edge the same way: they belong to different classes
};

// The faces the analysis registers on edges: valid corners, and not degenerate (the
// analysis lists every invalid and every degenerate face).
std::vector<bool> facesOnEdges(const PrintMesh& mesh, const MeshAnalysisResult& analysis)
{
    std::vector<bool> onEdges(mesh.triangles.size(), true);
    for (const MeshIssue& issue : analysis.issues) {
        if ((issue.kind == MeshIssueKind::InvalidIndex || issue.kind == MeshIssueKind::DegenerateTriangle) &&
            issue.first < onEdges.size())
            onEdges[issue.first] = false;
    }
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        for (const std::uint32_t corner : mesh.triangles[face]) {
            if (corner >= mesh.vertices.size())
                onEdges[face] = false;
        }
    }
    return onEdges;
}

} // namespace

std::vector<std::uint64_t> flippedFaces(const PrintMesh& mesh, const MeshAnalysisResult& analysis)
{
    if (analysis.orientationConsistent)
        return {};
    const std::size_t faceCount = mesh.triangles.size();
    const std::vector<bool> onEdges = facesOnEdges(mesh, analysis);

    std::vector<EdgeUse> uses;
    uses.reserve(3 * faceCount);
    for (std::size_t face = 0; face < faceCount; ++face) {
        if (!onEdges[face])
            continue;
        const Triangle& t = mesh.triangles[face];
        for (int side = 0; side < 3; ++side) {
            const std::uint64_t from = t[side];
            const std::uint64_t to = t[(side + 1) % 3];
            uses.push_back({(std::min(from, to) << 32) | std::max(from, to), face, from < to});
        }
    }
    std::sort(uses.begin(), uses.end(),
              [](const EdgeUse& a, const EdgeUse& b) { return a.key != b.key ? a.key < b.key : a.face < b.face; });

    // Links across the edges of exactly two uses, as adjacency lists in one flat array.
    std::vector<std::uint32_t> linkCount(faceCount + 1, 0);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t begin = 0; begin < uses.size();) {
        std::size_t end = begin + 1;
        while (end < uses.size() && uses[end].key == uses[begin].key)
            ++end;
        if (end - begin == 2) {
            pairs.emplace_back(begin, begin + 1);
            ++linkCount[uses[begin].face];
            ++linkCount[uses[begin + 1].face];
        }
        begin = end;
    }
    std::vector<std::size_t> firstLink(faceCount + 1, 0);
    for (std::size_t face = 0; face < faceCount; ++face)
        firstLink[face + 1] = firstLink[face] + linkCount[face];
    std::vector<Link> links(firstLink[faceCount]);
    std::vector<std::size_t> filled(firstLink.begin(), firstLink.end() - 1);
    for (const auto& [a, b] : pairs) {
        const bool same = uses[a].ascending == uses[b].ascending;
        links[filled[uses[a].face]++] = {uses[b].face, same};
        links[filled[uses[b].face]++] = {uses[a].face, same};
    }

    // A walk per piece, from its first face, puts every face in class 0 or 1.
    constexpr std::uint8_t unvisited = 2;
    std::vector<std::uint8_t> faceClass(faceCount, unvisited);
    std::vector<std::uint64_t> piece;
    std::vector<std::uint64_t> flipped;
    for (std::size_t seed = 0; seed < faceCount; ++seed) {
        if (!onEdges[seed] || faceClass[seed] != unvisited)
            continue;
        piece.clear();
        faceClass[seed] = 0;
        piece.push_back(seed);
        std::size_t classOne = 0;
        for (std::size_t next = 0; next < piece.size(); ++next) {
            const std::uint64_t face = piece[next];
            for (std::size_t link = firstLink[face]; link < firstLink[face + 1]; ++link) {
                const Link& across = links[link];
                if (faceClass[across.other] != unvisited)
                    continue;
                faceClass[across.other] = static_cast<std::uint8_t>(faceClass[face] ^ (across.sameDirection ? 1 : 0));
                classOne += faceClass[across.other];
                piece.push_back(across.other);
            }
        }
        if (classOne == 0)
            continue;
        // The smaller class; on a tie, the one without the first face (class 1).
        const std::uint8_t smaller = classOne <= piece.size() - classOne ? 1 : 0;
        for (const std::uint64_t face : piece) {
            if (faceClass[face] == smaller)
                flipped.push_back(face);
        }
    }
    std::sort(flipped.begin(), flipped.end());
    return flipped;
}

} // namespace ZedirOruveved
