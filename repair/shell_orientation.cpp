/*
 * Turns closed shells so that outer surfaces face outward and cavities face inward, judged by the
 * sign of each shell's signed volume. A single edge-connected piece is handled directly: every
 * face is reversed when its volume is not positive. Several pieces go through the source analysis
 * and describeShells, whose nesting depths decide which way each shell should face.
 */
#include "repair/detail/shell_orientation.h"

#include "repair/detail/face_pieces.h"

#include "geometry/analyze_source.h"
#include "shells/shell_structure.h"

#include <algorithm>
#include <numeric>

namespace ZedirOruveved::RepairDetail {

namespace {

// Whether the faces form one edge-connected piece.
bool onePiece(const std::vector<Triangle>& triangles)
{
    // Faces that share an edge end in one set; the soup is one piece when every face has face 0's
    // root, and an empty soup is not one piece.
    FaceSets sets = edgeConnectedPieces(triangles);
    for (std::uint32_t face = 1; face < triangles.size(); ++face) {
        if (sets.root(face) != sets.root(0))
            return false;
    }
    return !triangles.empty();
}

double signedVolume(const RepairSoup& soup)
{
    double volume = 0.0;
    for (const Triangle& t : soup.triangles) {
        const Point& a = soup.points[t[0]];
        const Point& b = soup.points[t[1]];
        const Point& c = soup.points[t[2]];
        // Sums a·(b×c) over all faces, which is six times the enclosed volume; the sum is positive
        // when the faces wind so that their normals point out.
        volume += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return volume / 6.0;
}

void reverse(Triangle& t)
{
    // Swapping two corners reverses the winding, which flips the face's normal and the sign of its
    // volume term.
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
        // A volume of exactly zero is reversed as well, just like a negative one.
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
    // When nesting is undecided or shells touch, no shell is turned and the step comes back with
    // zero counts.
    if (!structure.nestingDecided || structure.touchingFirst != 0)
        return step;
    std::vector<char> turn(structure.shells.size(), 0);
    for (std::size_t shell = 0; shell < structure.shells.size(); ++shell) {
        const MeshShell& s = structure.shells[shell];
        const bool outward = s.signedVolume > 0.0;
        // An even depth is an outer surface and must have positive volume, while an odd depth is a
        // cavity and must have negative volume; a shell at depth 1 with positive volume is turned.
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
