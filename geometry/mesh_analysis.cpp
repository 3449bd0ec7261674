#include "mesh_analysis.h"

#include <utility>

namespace ZedirOruveved {

// The standard library leaves a moved-from vector valid but unspecified; the records
// promise an empty one, so the moves say it themselves.
MeshAnalysisResult::MeshAnalysisResult(MeshAnalysisResult&& other) noexcept
    : vertexCount(other.vertexCount), triangleCount(other.triangleCount),
      nonFiniteVertices(other.nonFiniteVertices), invalidTriangles(other.invalidTriangles),
      degenerateTriangles(other.degenerateTriangles), duplicateTriangles(other.duplicateTriangles),
      boundaryEdges(other.boundaryEdges), nonManifoldEdges(other.nonManifoldEdges),
      nonManifoldVertices(other.nonManifoldVertices), selfIntersections(other.selfIntersections),
      components(other.components), intersectionCandidates(other.intersectionCandidates),
      intersectionTests(other.intersectionTests), verticesFinite(other.verticesFinite),
      indicesValid(other.indicesValid), orientationConsistent(other.orientationConsistent),
      resourceLimitExceeded(other.resourceLimitExceeded), bounds(other.bounds),
      signedVolume(other.signedVolume), volume(other.volume), issues(std::move(other.issues))
{
    other.issues.clear();
}

MeshAnalysisResult& MeshAnalysisResult::operator=(MeshAnalysisResult&& other) noexcept
{
    if (this == &other)
        return *this;
    std::vector<MeshIssue> movedIssues = std::move(other.issues);
    other.issues.clear();
    *this = static_cast<const MeshAnalysisResult&>(other); // copies the plain fields, the list is empty
    issues = std::move(movedIssues);
    return *this;
}

} // namespace ZedirOruveved
