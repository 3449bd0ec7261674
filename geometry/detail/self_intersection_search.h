#pragma once
// The last phase of the analysis: pairs of triangles of one mesh that cross. Every pair
// whose boxes overlap is met once, from the triangle earlier in the sweep order (box
// min.x, then triangle number); pairs sharing an edge are dropped, the others counted as
// candidates against the budget and given the exact pair test. Crossing pairs become
// SelfIntersection issues in ascending order of (rank of the first, rank of the second).
// Private to the analysis.

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"

#include <chrono>
#include <cstdint>

namespace ZedirOruveved::detail {

inline std::int64_t clockNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the search on a mesh whose indices are all valid, adding its counts and issues
// to `result` and, with metrics, its exact tests and their time (in nanoseconds, to
// `exactTestNanoseconds`).
// - Returns false when the candidate budget ran out: the result then holds exactly what
//   the search in sweep order had found before the pair that exceeded the budget.
// - Both candidate modes give identical results for finite coordinates.
// - With twoThreads, index mode judges the pairs it joins on two threads; the result is
//   the same as on one.
bool searchSelfIntersections(const PrintMesh& mesh, const MeshAnalysisOptions& options, MeshAnalysisResult& result,
                             std::int64_t& exactTestNanoseconds, bool twoThreads);

} // namespace ZedirOruveved::detail
