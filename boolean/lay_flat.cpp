#include "boolean/lay_flat.h"

#include "geometry/invariant.h"
#include "geometry/vector_arithmetic.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ZedirOruveved {
namespace {

using Rotation = std::array<Point, 3>; // rows

Point rotated(const Rotation& rotation, const Point& point)
{
    return {dot(rotation[0], point), dot(rotation[1], point), dot(rotation[2], point)};
}

// The turn that takes the unit direction `face` to -z: a quarter or half turn when `face`
// lies along an axis (rows of 0 and +-1, so every product is exact), else the rotation
// about face x (-z).
Rotation turnDown(const Point& face)
{
    if (face.x == 0.0 && face.y == 0.0)
        return face.z < 0.0 ? Rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}    // already down
                            : Rotation{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}; // half turn about x
    if (face.y == 0.0 && face.z == 0.0)
        return face.x > 0.0 ? Rotation{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}  // (x, y, z) to (z, y, -x)
                            : Rotation{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}; // (x, y, z) to (-z, y, x)
    if (face.x == 0.0 && face.z == 0.0)
        return face.y > 0.0 ? Rotation{{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}  // (x, y, z) to (x, z, -y)
                            : Rotation{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}; // (x, y, z) to (x, -z, y)
    const double length = std::sqrt(dot(face, face));
    const Point a{face.x / length, face.y / length, face.z / length};
    const Point down{0.0, 0.0, -1.0};
    const Point axis = cross(a, down);
    const double sine = std::sqrt(dot(axis, axis));
    const double cosine = dot(a, down);
    if (sine < 1e-12)
        return cosine > 0.0 ? Rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}
                            : Rotation{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    const Point k{axis.x / sine, axis.y / sine, axis.z / sine};
    const double rest = 1.0 - cosine;
    // Rodrigues: R = cos I + sin [k]x + (1 - cos) k k^T.
    return Rotation{{{cosine + rest * k.x * k.x, rest * k.x * k.y - sine * k.z, rest * k.x * k.z + sine * k.y},
                     {rest * k.y * k.x + sine * k.z, cosine + rest * k.y * k.y, rest * k.y * k.z - sine * k.x},
                     {rest * k.z * k.x - sine * k.y, rest * k.z * k.y + sine * k.x, cosine + rest * k.z * k.z}}};
}

struct Extent {
    Point minimum;
    Point maximum;
};

Extent extentOf(const PrintMesh& mesh)
{
    Extent extent{mesh.vertices.front(), mesh.vertices.front()};
    for (const Point& vertex : mesh.vertices) {
        extent.minimum = {std::min(extent.minimum.x, vertex.x), std::min(extent.minimum.y, vertex.y),
                          std::min(extent.minimum.z, vertex.z)};
        extent.maximum = {std::max(extent.maximum.x, vertex.x), std::max(extent.maximum.y, vertex.y),
                          std::max(extent.maximum.z, vertex.z)};
    }
    return extent;
}

void move(PrintMesh& mesh, const Point& offset)
{
    for (Point& vertex : mesh.vertices)
        vertex = {vertex.x + offset.x, vertex.y + offset.y, vertex.z + offset.z};
}

} // namespace

void layFlat(PrintMesh& half, const CutPlane& plane, CutHalf which)
{
    MORVANE_INVARIANT(cutPlaneProblem(plane).empty());
    if (half.vertices.empty())
        return;
    const Extent before = extentOf(half);
    const Point face =
        which == CutHalf::Upper ? Point{-plane.normal.x, -plane.normal.y, -plane.normal.z} : plane.normal;
    const Rotation rotation = turnDown(face);
    for (Point& vertex : half.vertices)
        vertex = rotated(rotation, vertex);
    const Extent after = extentOf(half);
    const double centreX = (before.minimum.x + before.maximum.x) / 2.0;
    const double centreY = (before.minimum.y + before.maximum.y) / 2.0;
    move(half, {centreX - (after.minimum.x + after.maximum.x) / 2.0,
                centreY - (after.minimum.y + after.maximum.y) / 2.0, -after.minimum.z});
}

void standApart(const PrintMesh& first, PrintMesh& second)
{
    if (first.vertices.empty() || second.vertices.empty())
        return;
    constexpr double gapShare = 0.1;
    constexpr double leastGap = 2.0;
    const Extent a = extentOf(first);
    const Extent b = extentOf(second);
    const double footprint = std::max(
        {a.maximum.x - a.minimum.x, a.maximum.y - a.minimum.y, b.maximum.x - b.minimum.x, b.maximum.y - b.minimum.y});
    const double gap = std::max(leastGap, gapShare * footprint);
    move(second,
         {a.maximum.x + gap - b.minimum.x, (a.minimum.y + a.maximum.y) / 2.0 - (b.minimum.y + b.maximum.y) / 2.0, 0.0});
}

} // namespace ZedirOruveved
