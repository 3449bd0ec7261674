#pragma once
// The exact test that decides whether two triangles of one mesh cross, private to the
// analysis. Notation: P (corners p0, p1, p2, normal N) is the triangle earlier in the
// sweep order, Q (q0, q1, q2, normal M) the other; normals are unnormalised cross
// products. Touching is never crossing: a shared vertex, contact along a line or a vertex
// resting on a face is not reported. Pairs sharing an edge never get here.

#include "geometry/analysis_tolerances.h"
#include "geometry/print_mesh.h"
#include "geometry/vector_arithmetic.h"
#include "intersection_predicates.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ZedirOruveved::detail {

// Two values straddle zero when one is above 1e-9 and the other below -1e-9.
inline bool straddle(double first, double second)
{
    constexpr double band = toleranceBand;
    return (first > band && second < -band) || (first < -band && second > band);
}

inline double orient(const P2& a, const P2& b, const P2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Segments a-b and c-d properly cross: each one's ends lie strictly on both sides of the
// other's line. Collinear or touching segments never cross.
inline bool segmentsCross(const P2& a, const P2& b, const P2& c, const P2& d)
{
    return straddle(orient(a, b, c), orient(a, b, d)) && straddle(orient(c, d, a), orient(c, d, b));
}

// Coplanar pair, in the coordinate plane that drops the largest component of N (ties
// drop the later axis): any proper edge crossing, or either centroid strictly inside
// the other triangle, is an intersection.
inline bool coplanarTrianglesIntersect(const Point& n, const Point (&corners)[6])
{
    const double ax = std::fabs(n.x);
    const double ay = std::fabs(n.y);
    const double az = std::fabs(n.z);
    P2 flat[6];
    for (int i = 0; i < 6; ++i) {
        const Point& c = corners[i];
        if (ax > ay && ax > az)
            flat[i] = {c.y, c.z};
        else if (ay > az)
            flat[i] = {c.x, c.z};
        else
            flat[i] = {c.x, c.y};
    }
    const P2* p = flat;
    const P2* q = flat + 3;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (segmentsCross(p[i], p[(i + 1) % 3], q[k], q[(k + 1) % 3]))
                return true;
    const P2 centreP{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3};
    if (inside(centreP, q[0], q[1], q[2]))
        return true;
    const P2 centreQ{(q[0].x + q[1].x + q[2].x) / 3, (q[0].y + q[1].y + q[2].y) / 3};
    return inside(centreQ, p[0], p[1], p[2]);
}

// The segment in which a triangle (corners t) meets the plane of another (corners other,
// normal m). A corner equal to one of the other's corners lies in the plane exactly, so
// that triangles sharing a vertex agree on it. True, with the two ends, only when the
// triangle's boundary meets the plane in exactly two points: a triangle wholly on one
// side, touching at one corner, or lying in the plane (or holding a NaN) has no segment.
inline bool planeSection(const Point (&t)[3], const Point (&other)[3], const Point& m, Point& from, Point& to)
{
    double side[3];
    for (int i = 0; i < 3; ++i) {
        const bool shared = samePoint(t[i], other[0]) || samePoint(t[i], other[1]) || samePoint(t[i], other[2]);
        side[i] = shared ? 0.0 : dot(m, difference(t[i], other[0]));
    }
    if ((side[0] > 0 && side[1] > 0 && side[2] > 0) || (side[0] < 0 && side[1] < 0 && side[2] < 0))
        return false;
    Point found[3];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (side[i] == 0.0) {
            found[count++] = t[i];
        } else if ((side[i] > 0 && side[j] < 0) || (side[i] < 0 && side[j] > 0)) {
            const double w = side[i] / (side[i] - side[j]);
            found[count++] = {t[i].x + w * (t[j].x - t[i].x), t[i].y + w * (t[j].y - t[i].y),
                              t[i].z + w * (t[j].z - t[i].z)};
        }
    }
    if (count != 2)
        return false;
    from = found[0];
    to = found[1];
    return true;
}

// True when the point x lies in the plane of a triangle (corner a, edges e1 and e2,
// normal n) within `limit` (1e-9 |n|) and strictly inside it: the barycentric weights of
// b and c (u and v) above 1e-9 and u + v below 0.999999999, the bands of segmentTriangle.
// A degenerate triangle contains nothing.
inline bool strictlyWithin(const Point& x, const TriangleEdges& triangle, const Point& n, double limit)
{
    const double squaredNormal = dot(n, n);
    if (!(squaredNormal > degenerateAreaBound))
        return false;
    const Point s = difference(x, triangle.a);
    if (!(std::fabs(dot(n, s)) <= limit))
        return false;
    const double u = dot(n, cross(s, triangle.e2)) / squaredNormal;
    const double v = dot(n, cross(triangle.e1, s)) / squaredNormal;
    return u > toleranceBand && v > toleranceBand && u + v < toleranceBandTop;
}

// Non-coplanar triangles P and Q (normals n and m) that no edge of either crosses through
// the other's interior can still cross: when every end of the segment they share lies on
// an edge of both (two cubes whose edges meet on each other's faces, a fan's diagonal
// meeting another's). They cross when the middle of that shared segment lies strictly
// inside both, beyond the bands. Touching never passes: contact at a point leaves a
// middle on a corner or an edge, contact along a line a middle on an edge of one of them.
inline bool sharedSegmentCrosses(const TriangleEdges& p, const Point& n, double limitP, const TriangleEdges& q,
                                 const Point& m)
{
    const Point pc[3] = {p.a, p.b, p.c};
    const Point qc[3] = {q.a, q.b, q.c};
    Point pFrom, pTo, qFrom, qTo;
    if (!planeSection(pc, qc, m, pFrom, pTo) || !planeSection(qc, pc, n, qFrom, qTo))
        return false;
    // Both segments lie on the planes' common line; order their ends along it.
    const Point line = cross(n, m);
    double pLow = dot(line, pFrom), pHigh = dot(line, pTo);
    if (pHigh < pLow) {
        std::swap(pLow, pHigh);
        std::swap(pFrom, pTo);
    }
    double qLow = dot(line, qFrom), qHigh = dot(line, qTo);
    if (qHigh < qLow) {
        std::swap(qLow, qHigh);
        std::swap(qFrom, qTo);
    }
    const Point& low = pLow >= qLow ? pFrom : qFrom;
    const Point& high = pHigh <= qHigh ? pTo : qTo;
    if (!(std::max(pLow, qLow) < std::min(pHigh, qHigh)))
        return false;
    const Point middle{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const double limitQ = toleranceBand * std::sqrt(dot(m, m));
    return strictlyWithin(middle, p, n, limitP) && strictlyWithin(middle, q, m, limitQ);
}

// The first triangle of a pair with what the test needs of it, worked out once for all
// the triangles it is paired with.
struct FirstTriangle {
    Point p0, p1, p2;
    TriangleEdges edges; // corner p0, edges p1 - p0 and p2 - p0
    Point n;             // the normal, edges.e1 x edges.e2
    double limit;        // 1e-9 |N|: the plane distance that still counts as in the plane
};

inline FirstTriangle firstTriangle(const Point& p0, const Point& p1, const Point& p2)
{
    FirstTriangle first{p0, p1, p2, triangleEdges(p0, p1, p2), {}, 0.0};
    first.n = cross(first.edges.e1, first.edges.e2);
    first.limit = toleranceBand * std::sqrt(first.n.x * first.n.x + first.n.y * first.n.y + first.n.z * first.n.z);
    return first;
}

// True when triangles P and Q cross.
// - The pair is coplanar only when the planes are parallel (|N x M|^2 at most 1e-18,
//   absolute) and all three corners of Q lie within 1e-9 of P's plane. Judging from q0
//   alone would flatten a thin sliver that merely touches P at q0 into P's plane and
//   report a crossing that is not there; such slivers line every Boolean's seam.
// - Otherwise the pair crosses when an edge of one passes through the other's interior,
//   or when the segment the two share has its middle strictly inside both.
inline bool trianglesIntersect(const FirstTriangle& first, const Point& q0, const Point& q1, const Point& q2)
{
    const Point& p0 = first.p0;
    const Point& p1 = first.p1;
    const Point& p2 = first.p2;
    const Point& n = first.n;
    const TriangleEdges second = triangleEdges(q0, q1, q2);
    const Point m = cross(second.e1, second.e2);
    const Point d = cross(n, m);
    bool coplanar = false;
    if (d.x * d.x + d.y * d.y + d.z * d.z <= parallelPlanesBound) {
        coplanar = std::fabs(dot(n, difference(q0, p0))) <= first.limit &&
                   std::fabs(dot(n, difference(q1, p0))) <= first.limit &&
                   std::fabs(dot(n, difference(q2, p0))) <= first.limit;
    }
    if (!coplanar)
        return segmentCrossesTriangle(p0, p1, second) || segmentCrossesTriangle(p1, p2, second) ||
               segmentCrossesTriangle(p2, p0, second) || segmentCrossesTriangle(q0, q1, first.edges) ||
               segmentCrossesTriangle(q1, q2, first.edges) || segmentCrossesTriangle(q2, q0, first.edges) ||
               sharedSegmentCrosses(first.edges, n, first.limit, second, m);
    const Point corners[6] = {p0, p1, p2, q0, q1, q2};
    return coplanarTrianglesIntersect(n, corners);
}

inline bool trianglesIntersect(const Point& p0, const Point& p1, const Point& p2, const Point& q0, const Point& q1,
                               const Point& q2)
{
    return trianglesIntersect(firstTriangle(p0, p1, p2), q0, q1, q2);
}

} // namespace ZedirOruveved::detail
