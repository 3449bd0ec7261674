#pragma once
// How many findings the reports list. A broken mesh of a million triangles can carry
// millions of findings; the reports list the first few of each kind, in the analysis's
// own order, and say that the list is cut. The counts always stay complete, and
// --all-issues lists every finding.

#include "geometry/mesh_analysis.h"

#include <cstdint>
#include <limits>

namespace ZedirOruveved {

// Findings listed per kind unless every one is asked for: a screenful in the text
// report, and enough for a tool to show where to look.
constexpr std::uint64_t defaultListedIssuesPerKind = 10;
constexpr std::uint64_t allIssuesPerKind = std::numeric_limits<std::uint64_t>::max();

// Calls `visit` with each listed issue of `analysis`, in the analysis's order: the first
// `perKind` issues of every kind. Returns true when every issue was listed.
template <typename Visit>
bool forEachListedIssue(const MeshAnalysisResult& analysis, std::uint64_t perKind, Visit&& visit)
{
    constexpr int kindCount = static_cast<int>(MeshIssueKind::SelfIntersection) + 1;
    std::uint64_t listed[kindCount] = {};
    bool complete = true;
    for (const MeshIssue& issue : analysis.issues) {
        const auto kind = static_cast<std::size_t>(issue.kind);
        // A kind outside the enumeration cannot come from the analysis; it is not listed.
        if (kind >= kindCount || listed[kind] == perKind) {
            complete = false;
            continue;
        }
        ++listed[kind];
        visit(issue);
    }
    return complete;
}

} // namespace ZedirOruveved
