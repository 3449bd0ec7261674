#include "operand_self_intersection.h"

#include "exact_mesh.h"

#include "geometry/box_self_join.h"
#include "geometry/side_by_side.h"

#include <CGAL/intersections.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <span>
#include <vector>

namespace ZedirOruveved::Engine {
namespace {

using Point3 = RoundedKernel::Point_3;
using Corners = std::array<std::uint32_t, 3>;

// True when the points all lie strictly on one side of the plane through a, b and c:
// they then miss any triangle in that plane. The orientation test is exact, and its
// static filter decides nearly every case in plain doubles.
bool strictlyOnOneSide(const Point3& a, const Point3& b, const Point3& c, std::initializer_list<const Point3*> points)
{
    const CGAL::Orientation first = CGAL::orientation(a, b, c, **points.begin());
    if (first == CGAL::COPLANAR)
        return false;
    for (const Point3* p : points)
        if (CGAL::orientation(a, b, c, *p) != first)
            return false;
    return true;
}

Point3 pointOf(const std::array<double, 3>& p)
{
    return Point3(p[0], p[1], p[2]);
}

// Faces a and b with corner indices ta and tb, not both the same face.
bool facesIntersect(std::span<const OperandPoint> points, const Corners& ta, const Corners& tb)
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
    const Point3 a[3] = {pointOf(points[ta[0]]), pointOf(points[ta[1]]), pointOf(points[ta[2]])};
    const Point3 b[3] = {pointOf(points[tb[0]]), pointOf(points[tb[1]]), pointOf(points[tb[2]])};
    if (shared >= 2) {
        // One edge's faces: they intersect when folded onto each other, the two corners
        // off the edge on the same side of it in a common plane.
        const Point3& from = a[sharedA[0]];
        const Point3& to = a[sharedA[1]];
        const Point3& apexA = a[3 - sharedA[0] - sharedA[1]];
        const Point3& apexB = b[3 - sharedB[0] - sharedB[1]];
        return CGAL::coplanar(from, to, apexA, apexB) &&
               CGAL::coplanar_orientation(from, to, apexA, apexB) == CGAL::POSITIVE;
    }
    if (shared == 1) {
        // One common vertex: the side opposite it in either face must miss the other face.
        const Point3& fromA = a[(sharedA[0] + 1) % 3];
        const Point3& toA = a[(sharedA[0] + 2) % 3];
        const Point3& fromB = b[(sharedB[0] + 1) % 3];
        const Point3& toB = b[(sharedB[0] + 2) % 3];
        // Most neighbours around a vertex are cleared by the planes alone: each side
        // opposite the common vertex wholly on one side of the other face's plane.
        if (strictlyOnOneSide(a[0], a[1], a[2], {&fromB, &toB}) && strictlyOnOneSide(b[0], b[1], b[2], {&fromA, &toA}))
            return false;
        const RoundedKernel::Triangle_3 triangleA(a[0], a[1], a[2]);
        const RoundedKernel::Triangle_3 triangleB(b[0], b[1], b[2]);
        return CGAL::do_intersect(triangleA, RoundedKernel::Segment_3(fromB, toB)) ||
               CGAL::do_intersect(triangleB, RoundedKernel::Segment_3(fromA, toA));
    }
    if (strictlyOnOneSide(a[0], a[1], a[2], {&b[0], &b[1], &b[2]}) ||
        strictlyOnOneSide(b[0], b[1], b[2], {&a[0], &a[1], &a[2]}))
        return false;
    return CGAL::do_intersect(RoundedKernel::Triangle_3(a[0], a[1], a[2]), RoundedKernel::Triangle_3(b[0], b[1], b[2]));
}

// Operands of more triangles than this are checked on both cores, in quarters: each core
// joins one quarter at a time, so the joins held at once cover half the faces.
constexpr std::size_t splitAbove = std::size_t{1} << 16;

// The faces of one part of an operand.
using FaceSet = std::span<const std::uint32_t>;

Box faceBox(const OperandMesh& operand, std::uint32_t face)
{
    const Corners& t = operand.triangles[face];
    const auto& a = operand.points[t[0]];
    const auto& b = operand.points[t[1]];
    const auto& c = operand.points[t[2]];
    return Box{{std::min({a[0], b[0], c[0]}), std::min({a[1], b[1], c[1]}), std::min({a[2], b[2], c[2]})},
               {std::max({a[0], b[0], c[0]}), std::max({a[1], b[1], c[1]}), std::max({a[2], b[2], c[2]})}};
}

Box boundsOf(const OperandMesh& operand, FaceSet part)
{
    Box bounds = faceBox(operand, part.front());
    for (const std::uint32_t face : part) {
        const Box box = faceBox(operand, face);
        bounds.min = {std::min(bounds.min.x, box.min.x), std::min(bounds.min.y, box.min.y),
                      std::min(bounds.min.z, box.min.z)};
        bounds.max = {std::max(bounds.max.x, box.max.x), std::max(bounds.max.y, box.max.y),
                      std::max(bounds.max.z, box.max.z)};
    }
    return bounds;
}

// The search over one operand, which any part may stop by finding an intersection.
class Search {
  public:
    explicit Search(const OperandMesh& operand) : operand_(operand) {}

    bool found() const { return found_.load(std::memory_order_relaxed); }

    // Checks the pairs within one part; false once an intersection is found anywhere.
    void within(FaceSet part)
    {
        if (found())
            return;
        for (const std::uint32_t face : part) {
            const Corners& t = operand_.triangles[face];
            if (CGAL::collinear(pointOf(operand_.points[t[0]]), pointOf(operand_.points[t[1]]),
                                pointOf(operand_.points[t[2]])))
                return report();
        }
        // Boxes with a little slack: every pair whose closed boxes meet is among the pairs.
        BoxSelfJoin join(part.size(), [this, &part](std::size_t k) { return faceBox(operand_, part[k]); });
        join.forEachPair([&](std::uint32_t k, std::uint32_t l) { return test(part[k], part[l]); });
    }

    // Checks the pairs with one face in each part.
    void across(FaceSet first, FaceSet second)
    {
        if (found())
            return;
        const Box boundsFirst = boundsOf(operand_, first);
        const Box boundsSecond = boundsOf(operand_, second);
        // The faces of each part near the other's bounds, joined across the parts.
        std::vector<std::uint32_t> near;
        for (const std::uint32_t face : first)
            if (boxesOverlap(faceBox(operand_, face), boundsSecond))
                near.push_back(face);
        const auto nearFirst = static_cast<std::uint32_t>(near.size());
        for (const std::uint32_t face : second)
            if (boxesOverlap(faceBox(operand_, face), boundsFirst))
                near.push_back(face);
        if (nearFirst == 0 || nearFirst == near.size())
            return;
        BoxSelfJoin join(
            near.size(), [this, &near](std::size_t k) { return faceBox(operand_, near[k]); },
            [nearFirst](std::size_t k) { return k < nearFirst ? 0u : 1u; });
        join.forEachPairAcrossGroups([&](std::uint32_t k, std::uint32_t l) { return test(near[k], near[l]); });
    }

  private:
    bool test(std::uint32_t a, std::uint32_t b)
    {
        if (found())
            return false;
        if (facesIntersect(operand_.points, operand_.triangles[a], operand_.triangles[b]))
            report();
        return !found();
    }

    void report() { found_.store(true, std::memory_order_relaxed); }

    const OperandMesh& operand_;
    std::atomic<bool> found_{false};
};

} // namespace

bool operandSelfIntersects(const OperandMesh& operand)
{
    const std::size_t faceCount = operand.triangles.size();
    Search search(operand);
    std::vector<std::uint32_t> all(faceCount);
    std::iota(all.begin(), all.end(), std::uint32_t{0});
    if (faceCount <= splitAbove) {
        search.within(all);
        return search.found();
    }

    // Four quarters split at the quartiles of the faces' box centres along the operand's
    // longest side: each quarter by itself, and the pairs across every two quarters.
    const Box bounds = boundsOf(operand, all);
    const double extent[3] = {bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y, bounds.max.z - bounds.min.z};
    const int axis = extent[0] >= extent[1] && extent[0] >= extent[2] ? 0 : extent[1] >= extent[2] ? 1 : 2;
    {
        std::vector<double> centre(faceCount);
        for (std::size_t face = 0; face < faceCount; ++face) {
            const Box box = faceBox(operand, static_cast<std::uint32_t>(face));
            centre[face] = axis == 0   ? box.min.x + box.max.x
                           : axis == 1 ? box.min.y + box.max.y
                                       : box.min.z + box.max.z;
        }
        const auto lower = [&centre](std::uint32_t l, std::uint32_t r) { return centre[l] < centre[r]; };
        const auto at = [&all](std::size_t k) { return all.begin() + static_cast<std::ptrdiff_t>(k); };
        std::nth_element(all.begin(), at(faceCount / 2), all.end(), lower);
        std::nth_element(all.begin(), at(faceCount / 4), at(faceCount / 2), lower);
        std::nth_element(at(faceCount / 2), at(3 * faceCount / 4), all.end(), lower);
    }
    const FaceSet faces(all);
    const std::size_t cuts[5] = {0, faceCount / 4, faceCount / 2, 3 * faceCount / 4, faceCount};
    FaceSet quarter[4];
    for (int k = 0; k < 4; ++k)
        quarter[k] = faces.subspan(cuts[k], cuts[k + 1] - cuts[k]);
    runSideBySide(
        [&] {
            search.within(quarter[0]);
            search.within(quarter[1]);
            search.across(quarter[0], quarter[1]);
            search.across(quarter[0], quarter[2]);
            search.across(quarter[0], quarter[3]);
        },
        [&] {
            search.within(quarter[2]);
            search.within(quarter[3]);
            search.across(quarter[2], quarter[3]);
            search.across(quarter[1], quarter[2]);
            search.across(quarter[1], quarter[3]);
        });
    return search.found();
}

} // namespace ZedirOruveved::Engine
