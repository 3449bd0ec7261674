/*
 * Describes cut planes, given either as an axis and offset or as a point and normal, and builds a
 * closed box-shaped solid over a mesh's bounds covering the side of the plane that its normal
 * points to. Axis planes are cut straight out of the grown bounding box; other planes get a prism
 * built in a frame aligned with the plane. Both shapes go through hexahedron, so their corners
 * must follow the same bit order and a right-handed frame. halfSpaceSolid needs valid bounds and a
 * plane that cutPlaneProblem accepts.
 */
#include "boolean/cut_plane.h"

#include "geometry/invariant.h"
#include "geometry/vector_arithmetic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace ZedirOruveved {
namespace {

double& coordinate(Point& point, CutAxis axis)
{
    return axis == CutAxis::X ? point.x : axis == CutAxis::Y ? point.y : point.z;
}

std::string pointText(const Point& point)
{
    return "(" + planeNumberText(point.x) + ", " + planeNumberText(point.y) + ", " + planeNumberText(point.z) + ")";
}

Point scaled(const Point& direction, double factor)
{
    return {direction.x * factor, direction.y * factor, direction.z * factor};
}

Point unit(const Point& direction)
{
    // The direction must have non-zero finite length; cutPlaneProblem refuses a normal without it.
    return scaled(direction, 1.0 / std::sqrt(dot(direction, direction)));
}

// The 12 outward triangles of a hexahedron whose corner i + 2j + 4k lies at step i, j, k
// along three edges that form a right-handed frame.
PrintMesh hexahedron(const std::array<Point, 8>& corners)
{
    PrintMesh mesh;
    mesh.vertices.assign(corners.begin(), corners.end());
    // Two triangles per face, six faces; the winding assumes the corner numbering and handedness
    // described above.
    mesh.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return mesh;
}

// An axis plane's half-space: the box grown by the margin, cut at the plane's offset.
PrintMesh axisHalfSpace(const CutPlane& plane, const MeshBounds& bounds, double margin)
{
    Point low{bounds.minimum.x - margin, bounds.minimum.y - margin, bounds.minimum.z - margin};
    Point high{bounds.maximum.x + margin, bounds.maximum.y + margin, bounds.maximum.z + margin};
    const double offset = axisCoordinate(plane.point, plane.axis);
    // The solid covers the side the normal points to. Its far end is at least a margin past the
    // plane, so a plane outside the grown box still gives a solid of non-zero thickness. Bounds z
    // 0 to 10 give margin 2.5; z=4 with normal +z spans 4 to 12.5, and z=20 spans 20 to 22.5.
    if (axisCoordinate(plane.normal, plane.axis) > 0.0) {
        coordinate(low, plane.axis) = offset;
        coordinate(high, plane.axis) = std::max(coordinate(high, plane.axis), offset + margin);
    } else {
        coordinate(high, plane.axis) = offset;
        coordinate(low, plane.axis) = std::min(coordinate(low, plane.axis), offset - margin);
    }
    std::array<Point, 8> corners;
    // Bit 0 picks x, bit 1 y, bit 2 z: the corner order hexahedron expects, in the right-handed x,
    // y, z frame.
    for (std::size_t k = 0; k < 8; ++k)
        corners[k] = {(k & 1) != 0 ? high.x : low.x, (k & 2) != 0 ? high.y : low.y, (k & 4) != 0 ? high.z : low.z};
    return hexahedron(corners);
}

// Any other plane's half-space: a prism in the frame u, v, n of the plane (n the unit
// normal), its base on the plane, spanning the grown box's corners as seen in that frame.
PrintMesh generalHalfSpace(const CutPlane& plane, const MeshBounds& bounds, double margin)
{
    const Point n = unit(plane.normal);
    // u across the normal's smallest component keeps the cross product well away from zero.
    const Point away = std::abs(n.x) <= std::abs(n.y) && std::abs(n.x) <= std::abs(n.z) ? Point{1.0, 0.0, 0.0}
                       : std::abs(n.y) <= std::abs(n.z)                                 ? Point{0.0, 1.0, 0.0}
                                                                                        : Point{0.0, 0.0, 1.0};
    const Point u = unit(cross(away, n));
    const Point v = cross(n, u); // u x v = n: a right-handed frame
    double uLow = std::numeric_limits<double>::infinity();
    double uHigh = -uLow;
    double vLow = uLow;
    double vHigh = -uLow;
    // Starting at margin keeps the prism at least a margin tall even when the whole box lies below
    // the plane.
    double top = margin;
    for (std::size_t k = 0; k < 8; ++k) {
        const Point corner{(k & 1) != 0 ? bounds.maximum.x + margin : bounds.minimum.x - margin,
                           (k & 2) != 0 ? bounds.maximum.y + margin : bounds.minimum.y - margin,
                           (k & 4) != 0 ? bounds.maximum.z + margin : bounds.minimum.z - margin};
        // Corners are measured from the plane's point, so u and v span the box's footprint on the
        // plane and top its greatest height above it.
        const Point offset = difference(corner, plane.point);
        uLow = std::min(uLow, dot(offset, u));
        uHigh = std::max(uHigh, dot(offset, u));
        vLow = std::min(vLow, dot(offset, v));
        vHigh = std::max(vHigh, dot(offset, v));
        top = std::max(top, dot(offset, n));
    }
    std::array<Point, 8> corners;
    for (std::size_t k = 0; k < 8; ++k) {
        // Bit 0 runs along u, bit 1 along v and bit 2 along n; since u x v = n this matches
        // hexahedron's right-handed order.
        const double a = (k & 1) != 0 ? uHigh : uLow;
        const double b = (k & 2) != 0 ? vHigh : vLow;
        const double c = (k & 4) != 0 ? top : 0.0;
        corners[k] = {plane.point.x + a * u.x + b * v.x + c * n.x, plane.point.y + a * u.y + b * v.y + c * n.y,
                      plane.point.z + a * u.z + b * v.z + c * n.z};
    }
    return hexahedron(corners);
}

} // namespace

std::string planeNumberText(double value)
{
    std::array<char, 32> buffer{};
    // Without a format, to_chars writes the shortest text that reads back as the same double; 32
    // characters leave room for any such text.
    const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

const char* cutAxisName(CutAxis axis)
{
    MORVANE_INVARIANT(axis != CutAxis::None);
    return axis == CutAxis::X ? "x" : axis == CutAxis::Y ? "y" : "z";
}

double axisCoordinate(const Point& point, CutAxis axis)
{
    MORVANE_INVARIANT(axis != CutAxis::None);
    return axis == CutAxis::X ? point.x : axis == CutAxis::Y ? point.y : point.z;
}

bool writtenAsAxisPlane(const CutPlane& plane)
{
    // A plane whose axis normal is negative is written in the general form, so the side it faces
    // is not lost in text.
    return plane.axis != CutAxis::None && axisCoordinate(plane.normal, plane.axis) > 0.0;
}

CutPlane axisPlane(CutAxis axis, double offset)
{
    MORVANE_INVARIANT(axis != CutAxis::None);
    CutPlane plane;
    plane.axis = axis;
    // Only the axis component of the point is set; the normal is a unit vector along the axis.
    plane.normal = {};
    coordinate(plane.normal, axis) = 1.0;
    coordinate(plane.point, axis) = offset;
    return plane;
}

CutPlane planeThrough(const Point& point, const Point& normal)
{
    CutPlane plane{point, normal, CutAxis::None};
    // Exactly two zero components make an axis plane, keeping the normal as given: a normal of (0,
    // 0, -2) gives axis Z. A zero normal counts three zeros and stays general, for cutPlaneProblem
    // to refuse.
    const int zeros = (normal.x == 0.0) + (normal.y == 0.0) + (normal.z == 0.0);
    if (zeros == 2)
        plane.axis = normal.x != 0.0 ? CutAxis::X : normal.y != 0.0 ? CutAxis::Y : CutAxis::Z;
    return plane;
}

std::string cutPlaneProblem(const CutPlane& plane)
{
    for (const double value :
         {plane.point.x, plane.point.y, plane.point.z, plane.normal.x, plane.normal.y, plane.normal.z}) {
        if (!std::isfinite(value))
            return "the plane's point or normal is not finite";
    }
    // A normal so short that its squared length is zero cannot be made a unit.
    if (dot(plane.normal, plane.normal) == 0.0 || !std::isfinite(dot(plane.normal, plane.normal)))
        return "the plane's normal is zero";
    // An empty string means the plane is usable.
    return {};
}

std::string cutPlaneText(const CutPlane& plane)
{
    if (writtenAsAxisPlane(plane))
        return std::string(cutAxisName(plane.axis)) + "=" + planeNumberText(axisCoordinate(plane.point, plane.axis));
    return "through " + pointText(plane.point) + " with normal " + pointText(plane.normal);
}

double heightAbove(const CutPlane& plane, const Point& point)
{
    if (plane.axis != CutAxis::None) {
        // For an axis plane the coordinate difference is already the distance, negated for a
        // negative normal, whatever the normal's length; other planes project onto the unit
        // normal. Both give a signed distance, positive on the normal's side.
        const double height = axisCoordinate(point, plane.axis) - axisCoordinate(plane.point, plane.axis);
        return axisCoordinate(plane.normal, plane.axis) > 0.0 ? height : -height;
    }
    return dot(difference(point, plane.point), unit(plane.normal));
}

double halfSpaceMargin(const MeshBounds& bounds)
{
    constexpr double marginShare = 0.25;
    constexpr double leastMargin = 1.0;
    const double extent = std::max({bounds.maximum.x - bounds.minimum.x, bounds.maximum.y - bounds.minimum.y,
                                    bounds.maximum.z - bounds.minimum.z});
    // A quarter of the largest extent, at least 1: an extent of 10 gives 2.5, an extent of 2 gives
    // 1.
    return std::max(leastMargin, marginShare * extent);
}

PrintMesh halfSpaceSolid(const CutPlane& plane, const MeshBounds& bounds)
{
    // The bounds must be valid and the plane finite with a non-zero normal; an axis plane takes
    // the box path, any other plane the prism.
    MORVANE_INVARIANT(bounds.valid && cutPlaneProblem(plane).empty());
    const double margin = halfSpaceMargin(bounds);
    return plane.axis != CutAxis::None ? axisHalfSpace(plane, bounds, margin) : generalHalfSpace(plane, bounds, margin);
}

} // namespace ZedirOruveved
