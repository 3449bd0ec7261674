#pragma once
// The records through which the analysis reports on a mesh and through which callers
// steer it. The analysis only measures: it counts, flags and lists what it finds, and
// the acceptance rules (mesh_validation.h) decide. Only MeshAnalysisResult owns heap
// memory (its issue list); moving it moves that list and copies everything else.

#include "print_mesh.h"

#include <cstdint>
#include <vector>

namespace ZedirOruveved {

// Axis-aligned bounds of the finite vertices; minimum and maximum stay zero and carry
// no meaning while valid is false.
struct MeshBounds {
    Point minimum;
    Point maximum;
    bool valid = false;

    friend bool operator==(const MeshBounds&, const MeshBounds&) = default;
};

enum class MeshIssueKind : std::int32_t {
    NonFiniteVertex = 0,    // first: vertex
    InvalidIndex = 1,       // first: triangle
    DegenerateTriangle = 2, // first: triangle
    DuplicateTriangle = 3,  // first: earliest triangle with the vertex set, second: this one
    BoundaryEdge = 4,       // first, second: smaller and larger vertex of the edge
    NonManifoldEdge = 5,    // first, second: smaller and larger vertex of the edge
    NonManifoldVertex = 6,  // first: vertex
    SelfIntersection = 7,   // first: triangle earlier in sweep order, second: the other
};

struct MeshIssue {
    MeshIssueKind kind = MeshIssueKind::NonFiniteVertex;
    std::uint64_t first = 0;
    std::uint64_t second = 0;

    friend bool operator==(const MeshIssue&, const MeshIssue&) = default;
};

// Caller-owned profile of one or more analysis runs. The analysis only adds to it,
// so one record can sum several runs; zero it first for the figures of a single run.
struct MeshAnalysisMetrics {
    std::uint64_t vertexMicroseconds = 0;
    std::uint64_t triangleMicroseconds = 0;
    std::uint64_t edgeMicroseconds = 0;
    std::uint64_t componentMicroseconds = 0;
    std::uint64_t vertexFanMicroseconds = 0;
    std::uint64_t intersectionMicroseconds = 0;
    std::uint64_t exactTestMicroseconds = 0;
    std::uint64_t exactTests = 0;
};

// The budget of exact intersection tests that every caller in this system uses unless a
// user asks for another (mesh-boolean analyze --max-tests).
inline constexpr std::uint64_t defaultMaximumIntersectionTests = 20000000;

// How one analysis run behaves. The initial values are the setting every caller in
// this system uses.
struct MeshAnalysisOptions {
    bool collectIssues = true;
    std::uint64_t maximumIntersectionTests = defaultMaximumIntersectionTests;
    MeshAnalysisMetrics* metrics = nullptr; // not owned; must outlive the call
    bool disableBoxIndex = false;
};

struct MeshAnalysisResult {
    std::uint64_t vertexCount = 0;
    std::uint64_t triangleCount = 0;
    std::uint64_t nonFiniteVertices = 0;
    std::uint64_t invalidTriangles = 0;
    std::uint64_t degenerateTriangles = 0;
    std::uint64_t duplicateTriangles = 0;
    std::uint64_t boundaryEdges = 0;
    std::uint64_t nonManifoldEdges = 0;
    std::uint64_t nonManifoldVertices = 0;
    std::uint64_t selfIntersections = 0;
    std::uint64_t components = 0;
    std::uint64_t intersectionCandidates = 0;
    std::uint64_t intersectionTests = 0;
    bool verticesFinite = true;
    bool indicesValid = true;
    bool orientationConsistent = true;
    bool resourceLimitExceeded = false;
    MeshBounds bounds;
    double signedVolume = 0.0;
    double volume = 0.0;
    std::vector<MeshIssue> issues;

    MeshAnalysisResult() = default;
    MeshAnalysisResult(const MeshAnalysisResult&) = default;
    MeshAnalysisResult& operator=(const MeshAnalysisResult&) = default;
    // Moving transfers the issue list and leaves the source's list empty.
    MeshAnalysisResult(MeshAnalysisResult&& other) noexcept;
    MeshAnalysisResult& operator=(MeshAnalysisResult&& other) noexcept;
    ~MeshAnalysisResult() = default;

    friend bool operator==(const MeshAnalysisResult&, const MeshAnalysisResult&) = default;
};

} // namespace ZedirOruveved
