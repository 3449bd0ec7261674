#pragma once
// The two strict predicates behind the triangle pair test, private to the analysis.
// Notation: p, q are the ends of a segment; a, b, c the corners of a triangle. Both
// answer false for anything that merely touches (ends on the triangle, passes through an
// edge or corner, lies in its plane, or sits on an edge in 2-D), and both accept
// degenerate input and answer false for it. Plain double precision throughout.

#include "geometry/analysis_tolerances.h"
#include "geometry/print_mesh.h"
#include "geometry/vector_arithmetic.h"

#include <cmath>

namespace ZedirOruveved::detail {

struct P2 {
    double x = 0.0;
    double y = 0.0;
};

// The corners of a triangle with its two edge vectors e1 = b - a and e2 = c - a, worked
// out once for all the segments tested against the triangle.
struct TriangleEdges {
    Point a, b, c;
    Point e1;
    Point e2;
};

inline TriangleEdges triangleEdges(const Point& a, const Point& b, const Point& c)
{
    return {a, b, c, difference(b, a), difference(c, a)};
}

inline bool samePoint(const Point& first, const Point& second)
{
    return first.x == second.x && first.y == second.y && first.z == second.z;
}

// A segment with an end at a corner of the triangle meets the triangle's plane only at
// that corner, or lies in the plane, so it never crosses the open interior.
inline bool endsAtCorner(const Point& p, const Point& q, const TriangleEdges& triangle)
{
    for (const Point* corner : {&triangle.a, &triangle.b, &triangle.c})
        if (samePoint(p, *corner) || samePoint(q, *corner))
            return true;
    return false;
}

// segmentTriangle against a triangle given by its edges; the same arithmetic, so the
// same answer.
inline bool segmentCrossesTriangle(const Point& p, const Point& q, const TriangleEdges& triangle)
{
    if (endsAtCorner(p, q, triangle))
        return false;
    constexpr double low = toleranceBand;
    constexpr double high = toleranceBandTop;
    const Point& a = triangle.a;
    const Point& e1 = triangle.e1;
    const Point& e2 = triangle.e2;
    const Point d{q.x - p.x, q.y - p.y, q.z - p.z};
    const Point h{d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
    const double det = e1.x * h.x + e1.y * h.y + e1.z * h.z;
    if (std::fabs(det) < low)
        return false;
    const double inv = 1.0 / det;
    const Point s{p.x - a.x, p.y - a.y, p.z - a.z};
    const double u = (s.x * h.x + s.y * h.y + s.z * h.z) * inv;
    if (u <= low || u >= high)
        return false;
    const Point r{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
    const double v = (d.x * r.x + d.y * r.y + d.z * r.z) * inv;
    if (v <= low || u + v >= high)
        return false;
    const double t = (e2.x * r.x + e2.y * r.y + e2.z * r.z) * inv;
    return low < t && t < high;
}

// True when the segment p-q crosses the open interior of the triangle a, b, c.
// - A segment with p or q equal to a corner, coordinate for coordinate, never crosses
//   and is answered at once. In exact arithmetic it cannot cross; in doubles, a segment
//   nearly parallel to the plane and ending at a shared corner (as meshes rounded to
//   floats have them around a vertex) can put u, v and t just inside the bands.
// - Otherwise the segment-restricted ray-triangle test: det below 1e-9 in magnitude means
//   parallel or degenerate; u, v (barycentric weights of b and c) and t (position along
//   the segment) must lie in the open band (1e-9, 0.999999999), u + v below its top.
// - The parameters are products with 1 / det computed once; the tests run in this order
//   and the first failed one ends the predicate.
inline bool segmentTriangle(const Point& p, const Point& q, const Point& a, const Point& b, const Point& c)
{
    return segmentCrossesTriangle(p, q, triangleEdges(a, b, c));
}

// True when p lies strictly inside the triangle a, b, c in the plane, either winding.
// The band 1e-9 on the twice-areas is absolute (squared length units): a point that close
// to an edge's line counts as on it. A zero-area triangle contains nothing.
inline bool inside(const P2& p, const P2& a, const P2& b, const P2& c)
{
    constexpr double band = toleranceBand;
    const double d1 = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const double d2 = (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x);
    const double d3 = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
    if (d1 > band)
        return d2 > band && d3 > band;
    return d1 < -band && d2 < -band && d3 < -band;
}

} // namespace ZedirOruveved::detail
