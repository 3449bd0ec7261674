/*
 * Turns the analysis's findings, the flipped faces and the faces of shells at fault into one mark
 * per triangle, and maps each mark to its name, colour, colour name and meaning through one style
 * table. faceMarks first assigns the shell, flipped and invalid-corner marks, then lowers marks by
 * each face issue, then walks the triangles to mark faces touching open or non-manifold edges and
 * vertices. Because the enumeration is ordered by precedence, every face ends with the smallest
 * mark any of its findings gives it.
 */
#include "face_marks.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace ZedirOruveved {
namespace {

// An undirected edge as one key: the smaller index in the high 32 bits, the larger in the low, so
// (5, 2) and (2, 5) both give (2 << 32) | 5.
std::uint64_t edgeKey(std::uint64_t a, std::uint64_t b)
{
    return (std::min(a, b) << 32) | std::max(a, b);
}

void lower(FaceMark& mark, FaceMark candidate)
{
    // Marks are ordered by precedence: the smaller value wins.
    if (static_cast<int>(candidate) < static_cast<int>(mark))
        mark = candidate;
}

} // namespace

std::vector<FaceMark> faceMarks(const PrintMesh& mesh, const MeshAnalysisResult& analysis,
                                const std::vector<std::uint64_t>& flipped,
                                const std::vector<std::uint32_t>& shellAtFault)
{
    const std::size_t count = mesh.triangles.size();
    std::vector<FaceMark> marks(count, FaceMark::Clean);
    // Plain assignment is enough in these three passes: each later pass sets a mark of higher
    // precedence (Flipped before ShellAtFault, InvalidIndex before both), so the order keeps the
    // smallest. Indices past the face count are ignored.
    for (const std::uint32_t face : shellAtFault) {
        if (face < count)
            marks[face] = FaceMark::ShellAtFault;
    }
    for (const std::uint64_t face : flipped) {
        if (face < count)
            marks[face] = FaceMark::Flipped;
    }
    // A corner past the vertex count gives InvalidIndex, which outranks every other mark.
    for (std::size_t face = 0; face < count; ++face) {
        for (const std::uint32_t corner : mesh.triangles[face]) {
            if (corner >= mesh.vertices.size())
                marks[face] = FaceMark::InvalidIndex;
        }
    }
    std::unordered_set<std::uint64_t> openEdges;
    std::unordered_set<std::uint64_t> nonManifoldEdges;
    std::unordered_set<std::uint64_t> nonManifoldVertices;
    // Face issues lower the faces they name; edge and vertex issues are only collected here,
    // because the faces they touch are found by walking the triangles below.
    for (const MeshIssue& issue : analysis.issues) {
        switch (issue.kind) {
        case MeshIssueKind::NonFiniteVertex:
            break; // the vertex shows where it is drawn; its faces are marked by their own findings
        case MeshIssueKind::InvalidIndex:
            if (issue.first < count)
                lower(marks[issue.first], FaceMark::InvalidIndex);
            break;
        case MeshIssueKind::DegenerateTriangle:
            if (issue.first < count)
                lower(marks[issue.first], FaceMark::Degenerate);
            break;
        case MeshIssueKind::DuplicateTriangle:
            if (issue.first < count)
                lower(marks[issue.first], FaceMark::Duplicate);
            if (issue.second < count)
                lower(marks[issue.second], FaceMark::Duplicate);
            break;
        case MeshIssueKind::SelfIntersection:
            if (issue.first < count)
                lower(marks[issue.first], FaceMark::SelfIntersecting);
            if (issue.second < count)
                lower(marks[issue.second], FaceMark::SelfIntersecting);
            break;
        case MeshIssueKind::BoundaryEdge:
            openEdges.insert(edgeKey(issue.first, issue.second));
            break;
        case MeshIssueKind::NonManifoldEdge:
            nonManifoldEdges.insert(edgeKey(issue.first, issue.second));
            break;
        case MeshIssueKind::NonManifoldVertex:
            nonManifoldVertices.insert(issue.first);
            break;
        }
    }
    // With no edge or vertex findings the walk over every face can be skipped.
    if (openEdges.empty() && nonManifoldEdges.empty() && nonManifoldVertices.empty())
        return marks;
    for (std::size_t face = 0; face < count; ++face) {
        const Triangle& t = mesh.triangles[face];
        // Each side is tested as an edge and by its first corner, so the three sides cover all
        // three corners. A non-manifold edge or vertex wins over an open edge on the same side;
        // across sides, lower keeps the smaller mark.
        for (int side = 0; side < 3; ++side) {
            const std::uint64_t key = edgeKey(t[side], t[(side + 1) % 3]);
            if (nonManifoldEdges.contains(key) || nonManifoldVertices.contains(t[side]))
                lower(marks[face], FaceMark::NonManifold);
            else if (openEdges.contains(key))
                lower(marks[face], FaceMark::OpenEdge);
        }
    }
    return marks;
}

namespace {

// What the picture, the marked file and the reports show for each mark, in the order of
// the enumeration.
struct FaceMarkStyle {
    const char* name;
    Colour colour;
    const char* colourName;
    const char* meaning;
};

constexpr std::array<FaceMarkStyle, allFaceMarks.size()> faceMarkStyles = {{
    {"InvalidIndex", {0, 0, 0}, "black", "corner past the vertex count (left out of the file)"},
    {"Degenerate", {240, 200, 20}, "yellow", "degenerate"},
    {"Duplicate", {255, 130, 0}, "orange", "duplicate"},
    {"SelfIntersecting", {220, 30, 30}, "red", "self-intersecting"},
    {"NonManifold", {200, 40, 200}, "magenta", "on a non-manifold edge or vertex"},
    {"OpenEdge", {30, 90, 230}, "blue", "on an open edge"},
    {"Flipped", {40, 170, 60}, "green", "wound against its neighbours"},
    {"ShellAtFault", {0, 190, 200}, "cyan", "in a shell at fault (see the verdict)"},
    {"Clean", {190, 190, 190}, "grey", "nothing found"},
}};

// A value outside the enumeration reads as an unknown mark drawn in black.
constexpr FaceMarkStyle unknownFaceMarkStyle = {"Unknown", {0, 0, 0}, "black", ""};

// The table is in the enumeration's order, so a mark's value is its row; a value past the table
// gets the unknown style instead of reading beyond it.
const FaceMarkStyle& styleOf(FaceMark mark)
{
    const auto index = static_cast<std::size_t>(mark);
    return index < faceMarkStyles.size() ? faceMarkStyles[index] : unknownFaceMarkStyle;
}

} // namespace

Colour faceMarkColour(FaceMark mark)
{
    return styleOf(mark).colour;
}

const char* faceMarkName(FaceMark mark)
{
    return styleOf(mark).name;
}

const char* faceMarkColourName(FaceMark mark)
{
    return styleOf(mark).colourName;
}

const char* faceMarkMeaning(FaceMark mark)
{
    return styleOf(mark).meaning;
}

} // namespace ZedirOruveved
