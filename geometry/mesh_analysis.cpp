#include "mesh_analysis.h"

#include <utility>

namespace ZedirOruveved {

// The standard library leaves a moved-from vector valid but unspecified; the records
// promise an empty one, so the moves say it themselves. The move constructor is the move
// assignment, and the assignment copies every plain field through the defaulted copy, so
// a field added to the record travels without being named here.
MeshAnalysisResult::MeshAnalysisResult(MeshAnalysisResult&& other) noexcept
{
    *this = std::move(other);
}

MeshAnalysisResult& MeshAnalysisResult::operator=(MeshAnalysisResult&& other) noexcept
{
    if (this == &other)
        return *this;
    std::vector<MeshIssue> movedIssues = std::move(other.issues);
    other.issues.clear();
    // Copies the plain fields; both issue lists are empty here, so nothing is allocated.
    *this = static_cast<const MeshAnalysisResult&>(other);
    issues = std::move(movedIssues);
    return *this;
}

} // namespace ZedirOruveved
