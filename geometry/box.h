#pragma once
// Axis-aligned boxes and the one overlap test that every search for meeting triangles
// uses: the analysis's self-intersection search, the shell nesting check and the engine.
// Boxes overlap unless separated by more than 1e-9 (toleranceBand) on some axis, so
// touching boxes overlap, as the exact predicates count touching as meeting.

#include "geometry/analysis_tolerances.h"
#include "geometry/print_mesh.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <limits>

namespace ZedirOruveved {

struct Box {
    Point min;
    Point max;
};

// The bounds of the triangle a, b, c.
inline Box triangleBox(const Point& a, const Point& b, const Point& c)
{
    // Pairwise, which keeps the first of equal values as the three-way forms do and
    // stays small enough to be inlined into the searches' inner loops.
    return Box{
        {std::min(std::min(a.x, b.x), c.x), std::min(std::min(a.y, b.y), c.y), std::min(std::min(a.z, b.z), c.z)},
        {std::max(std::max(a.x, b.x), c.x), std::max(std::max(a.y, b.y), c.y), std::max(std::max(a.z, b.z), c.z)}};
}

// Boxes touching, or apart by at most 1e-9 on every axis, overlap. A NaN on either side
// makes every comparison false, so such a box overlaps everything: the exact test then
// decides, and it never reports a pair with a NaN corner.
inline bool boxesOverlap(const Box& a, const Box& b)
{
    constexpr double tolerance = toleranceBand;
    // All six comparisons are made (no short cut), which spares the unpredictable
    // branches of a chain; the answer is the same.
    const bool separated = (a.min.x > b.max.x + tolerance) | (b.min.x > a.max.x + tolerance) |
                           (a.min.y > b.max.y + tolerance) | (b.min.y > a.max.y + tolerance) |
                           (a.min.z > b.max.z + tolerance) | (b.min.z > a.max.z + tolerance);
    return !separated;
}

// One query box, tested against many boxes with the same comparisons as boxesOverlap
// (query as the second box). Where SSE2 is there (every x86-64), two comparisons run per
// instruction; the comparisons and sums are the same IEEE operations, so the answers are
// the same, NaN included.
struct OverlapQuery {
    Box query;
#if defined(__SSE2__)
    __m128d reachXY;     // query.max.x + 1e-9, query.max.y + 1e-9
    __m128d reachZ;      // query.max.z + 1e-9, +infinity (never exceeded)
    __m128d minimumX;    // -infinity (never undercut), query.min.x
    __m128d minimumYZ;   // query.min.y, query.min.z
    __m128d toleranceZX; // 0 (adds nothing to a comparison), 1e-9
    __m128d toleranceYZ; // 1e-9, 1e-9
#endif

    explicit OverlapQuery(const Box& box) : query(box)
    {
#if defined(__SSE2__)
        constexpr double tolerance = toleranceBand;
        constexpr double infinity = std::numeric_limits<double>::infinity();
        reachXY = _mm_set_pd(box.max.y + tolerance, box.max.x + tolerance);
        reachZ = _mm_set_pd(infinity, box.max.z + tolerance);
        minimumX = _mm_set_pd(box.min.x, -infinity);
        minimumYZ = _mm_set_pd(box.min.z, box.min.y);
        toleranceZX = _mm_set_pd(tolerance, 0.0);
        toleranceYZ = _mm_set1_pd(tolerance);
#endif
    }

    bool overlaps(const Box& box) const
    {
#if defined(__SSE2__)
        // The six doubles of a box in memory: min.x min.y | min.z max.x | max.y max.z.
        const double* values = &box.min.x;
        const __m128d minimumXY = _mm_loadu_pd(values);
        const __m128d minimumZMaximumX = _mm_add_pd(_mm_loadu_pd(values + 2), toleranceZX);
        const __m128d maximumYZ = _mm_add_pd(_mm_loadu_pd(values + 4), toleranceYZ);
        const __m128d separated =
            _mm_or_pd(_mm_or_pd(_mm_cmpgt_pd(minimumXY, reachXY), _mm_cmpgt_pd(minimumZMaximumX, reachZ)),
                      _mm_or_pd(_mm_cmplt_pd(minimumZMaximumX, minimumX), _mm_cmplt_pd(maximumYZ, minimumYZ)));
        return _mm_movemask_pd(separated) == 0;
#else
        return boxesOverlap(box, query);
#endif
    }
};

} // namespace ZedirOruveved
