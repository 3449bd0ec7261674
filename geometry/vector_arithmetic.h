#pragma once
// The few vector operations the analysis, the shells and the pictures share, on Point as
// a direction: the difference of two points, the cross and dot products, and the triple
// product a · (b x c), which is six times the signed volume of the tetrahedron of a
// triangle a, b, c and the origin (positive for a counter-clockwise triangle seen from
// outside, away from the origin). Plain double arithmetic in the written order, so every
// user gets the same bits.

#include "geometry/print_mesh.h"

namespace ZedirOruveved {

inline Point difference(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Point cross(const Point& a, const Point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline double tripleProduct(const Point& a, const Point& b, const Point& c)
{
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

} // namespace ZedirOruveved
