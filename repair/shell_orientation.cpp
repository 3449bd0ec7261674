#include "repair/detail/shell_orientation.h"

#include "geometry/analyze_source.h"
#include "shells/shell_structure.h"

#include <algorithm>
#include <numeric>

namespace ZedirOruveved::RepairDetail {

namespace {

// Whether the faces form one edge-connected piece: union-find across every shared edge.
bool onePiece(const std::vector<Triangle>& triangles)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> uses;
    uses.reserve(3 * triangles.size());
    for (std::uint32_t face = 0; face < triangles.size(); ++face) {
        const Triangle& t = triangles[face];
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t a = std::min(t[i], t[(i + 1) % 3]);
            const std::uint64_t b = std::max(t[i], t[(i + 1) % 3]);
            uses.push_back({a << 32 | b, face});
        }
    }
    std::sort(uses.begin(), uses.end());
    std::vector<std::uint32_t> parent(triangles.size());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&parent](std::uint32_t f) {
        while (parent[f] != f) {
            parent[f] = parent[parent[f]];
            f = parent[f];
        }
        return f;
    };
    std::size_t pieces = triangles.size();
    for (std::size_t i = 1; i < uses.size(); ++i) {
        if (uses[i].first != uses[i - 1].first)
            continue;
        const std::uint32_t a = root(uses[i].second), b = root(uses[i - 1].second);
        if (a != b) {
            parent[a] = b;
            --pieces;
        }
    }
    return pieces == 1;
}

double signedVolume(const RepairSoup& soup)
{
    double volume = 0.0;
    for (const Triangle& t : soup.triangles) {
        const Point& a = soup.points[t[0]];
        const Point& b = soup.points[t[1]];
        const Point& c = soup.points[t[2]];
        volume += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return volume / 6.0;
}

void reverse(Triangle& t)
{
    std::swap(t[1], t[2]);
}

} // namespace

std::optional<RepairStep> orientShells(RepairSoup& soup)
{
    RepairStep step;
    step.kind = RepairStepKind::OrientShells;
    if (soup.triangles.empty())
        return std::nullopt;
    if (onePiece(soup.triangles)) {
        if (signedVolume(soup) > 0.0)
            return std::nullopt;
        for (Triangle& t : soup.triangles)
            reverse(t);
        step.shellsChanged = 1;
        step.facesReversed = soup.triangles.size();
        return step;
    }
    const PrintMesh mesh{soup.points, soup.triangles};
    const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
    const ShellStructure structure = describeShells(mesh, analysis);
    if (!structure.nestingDecided || structure.touchingFirst != 0)
        return step;
    std::vector<char> turn(structure.shells.size(), 0);
    for (std::size_t shell = 0; shell < structure.shells.size(); ++shell) {
        const MeshShell& s = structure.shells[shell];
        const bool outward = s.signedVolume > 0.0;
        if (outward != (s.depth % 2 == 0)) {
            turn[shell] = 1;
            ++step.shellsChanged;
            step.facesReversed += s.triangleCount;
        }
    }
    for (std::size_t face = 0; face < soup.triangles.size(); ++face) {
        if (turn[structure.shellOfTriangle[face]])
            reverse(soup.triangles[face]);
    }
    return step;
}

} // namespace ZedirOruveved::RepairDetail
