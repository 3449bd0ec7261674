#include "operand_self_intersection.h"

#include "exact_mesh.h"

#include "geometry/box_self_join.h"

#include <CGAL/intersections.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace ZedirOruveved::Engine {
namespace {

using Point3 = RoundedKernel::Point_3;
using Corners = std::array<std::uint32_t, 3>;

// Faces a and b with corner indices ta and tb, not both the same face.
bool facesIntersect(const std::vector<Point3>& points, const Corners& ta, const Corners& tb)
{
    int shared = 0;
    int sharedA[3] = {0, 0, 0}; // corner of a at each shared place
    int sharedB[3] = {0, 0, 0}; // the same vertex's corner of b
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (ta[i] == tb[j]) {
                sharedA[shared] = i;
                sharedB[shared] = j;
                ++shared;
            }
    const Point3& a0 = points[ta[0]];
    const Point3& a1 = points[ta[1]];
    const Point3& a2 = points[ta[2]];
    const Point3& b0 = points[tb[0]];
    const Point3& b1 = points[tb[1]];
    const Point3& b2 = points[tb[2]];
    if (shared >= 2) {
        // One edge's faces: they intersect when folded onto each other, the two corners
        // off the edge on the same side of it in a common plane.
        const Point3& from = points[ta[sharedA[0]]];
        const Point3& to = points[ta[sharedA[1]]];
        const Point3& apexA = points[ta[3 - sharedA[0] - sharedA[1]]];
        const Point3& apexB = points[tb[3 - sharedB[0] - sharedB[1]]];
        return CGAL::coplanar(from, to, apexA, apexB) &&
               CGAL::coplanar_orientation(from, to, apexA, apexB) == CGAL::POSITIVE;
    }
    const RoundedKernel::Triangle_3 triangleA(a0, a1, a2);
    const RoundedKernel::Triangle_3 triangleB(b0, b1, b2);
    if (shared == 1) {
        // One common vertex: the side opposite it in either face must miss the other face.
        const int i = sharedA[0];
        const int j = sharedB[0];
        const RoundedKernel::Segment_3 oppositeA(points[ta[(i + 1) % 3]], points[ta[(i + 2) % 3]]);
        const RoundedKernel::Segment_3 oppositeB(points[tb[(j + 1) % 3]], points[tb[(j + 2) % 3]]);
        return CGAL::do_intersect(triangleA, oppositeB) || CGAL::do_intersect(triangleB, oppositeA);
    }
    return CGAL::do_intersect(triangleA, triangleB);
}

} // namespace

bool operandSelfIntersects(const OperandMesh& operand)
{
    std::vector<Point3> points;
    points.reserve(operand.points.size());
    for (const auto& p : operand.points)
        points.emplace_back(p[0], p[1], p[2]);
    for (const Corners& t : operand.triangles)
        if (CGAL::collinear(points[t[0]], points[t[1]], points[t[2]]))
            return true;

    // Boxes with a little slack: every pair whose closed boxes meet is among the pairs.
    BoxSelfJoin join(operand.triangles.size(), [&operand](std::size_t face) {
        const Corners& t = operand.triangles[face];
        const auto& a = operand.points[t[0]];
        const auto& b = operand.points[t[1]];
        const auto& c = operand.points[t[2]];
        return Box{{std::min({a[0], b[0], c[0]}), std::min({a[1], b[1], c[1]}), std::min({a[2], b[2], c[2]})},
                   {std::max({a[0], b[0], c[0]}), std::max({a[1], b[1], c[1]}), std::max({a[2], b[2], c[2]})}};
    });
    bool intersecting = false;
    join.forEachPair([&](std::uint32_t a, std::uint32_t b) {
        intersecting = facesIntersect(points, operand.triangles[a], operand.triangles[b]);
        return !intersecting;
    });
    return intersecting;
}

} // namespace ZedirOruveved::Engine
