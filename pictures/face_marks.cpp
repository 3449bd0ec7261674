#include "face_marks.h"

#include <algorithm>
#include <unordered_set>

namespace ZedirOruveved {
namespace {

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
    for (const std::uint32_t face : shellAtFault) {
        if (face < count)
            marks[face] = FaceMark::ShellAtFault;
    }
    for (const std::uint64_t face : flipped) {
        if (face < count)
            marks[face] = FaceMark::Flipped;
    }
    for (std::size_t face = 0; face < count; ++face) {
        for (const std::uint32_t corner : mesh.triangles[face]) {
            if (corner >= mesh.vertices.size())
                marks[face] = FaceMark::InvalidIndex;
        }
    }
    std::unordered_set<std::uint64_t> openEdges;
    std::unordered_set<std::uint64_t> nonManifoldEdges;
    std::unordered_set<std::uint64_t> nonManifoldVertices;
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
    if (openEdges.empty() && nonManifoldEdges.empty() && nonManifoldVertices.empty())
        return marks;
    for (std::size_t face = 0; face < count; ++face) {
        const Triangle& t = mesh.triangles[face];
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

Colour faceMarkColour(FaceMark mark)
{
    switch (mark) {
    case FaceMark::InvalidIndex:
        return {0, 0, 0};
    case FaceMark::Degenerate:
        return {240, 200, 20};
    case FaceMark::Duplicate:
        return {255, 130, 0};
    case FaceMark::SelfIntersecting:
        return {220, 30, 30};
    case FaceMark::NonManifold:
        return {200, 40, 200};
    case FaceMark::OpenEdge:
        return {30, 90, 230};
    case FaceMark::Flipped:
        return {40, 170, 60};
    case FaceMark::ShellAtFault:
        return {0, 190, 200};
    case FaceMark::Clean:
        return {190, 190, 190};
    }
    return {0, 0, 0};
}

const char* faceMarkName(FaceMark mark)
{
    switch (mark) {
    case FaceMark::InvalidIndex:
        return "InvalidIndex";
    case FaceMark::Degenerate:
        return "Degenerate";
    case FaceMark::Duplicate:
        return "Duplicate";
    case FaceMark::SelfIntersecting:
        return "SelfIntersecting";
    case FaceMark::NonManifold:
        return "NonManifold";
    case FaceMark::OpenEdge:
        return "OpenEdge";
    case FaceMark::Flipped:
        return "Flipped";
    case FaceMark::ShellAtFault:
        return "ShellAtFault";
    case FaceMark::Clean:
        return "Clean";
    }
    return "Unknown";
}

const char* faceMarkColourName(FaceMark mark)
{
    switch (mark) {
    case FaceMark::InvalidIndex:
        return "black";
    case FaceMark::Degenerate:
        return "yellow";
    case FaceMark::Duplicate:
        return "orange";
    case FaceMark::SelfIntersecting:
        return "red";
    case FaceMark::NonManifold:
        return "magenta";
    case FaceMark::OpenEdge:
        return "blue";
    case FaceMark::Flipped:
        return "green";
    case FaceMark::ShellAtFault:
        return "cyan";
    case FaceMark::Clean:
        return "grey";
    }
    return "black";
}

const char* faceMarkMeaning(FaceMark mark)
{
    switch (mark) {
    case FaceMark::InvalidIndex:
        return "corner past the vertex count (left out of the file)";
    case FaceMark::Degenerate:
        return "degenerate";
    case FaceMark::Duplicate:
        return "duplicate";
    case FaceMark::SelfIntersecting:
        return "self-intersecting";
    case FaceMark::NonManifold:
        return "on a non-manifold edge or vertex";
    case FaceMark::OpenEdge:
        return "on an open edge";
    case FaceMark::Flipped:
        return "wound against its neighbours";
    case FaceMark::ShellAtFault:
        return "in a shell at fault (see the verdict)";
    case FaceMark::Clean:
        return "nothing found";
    }
    return "";
}

} // namespace ZedirOruveved
