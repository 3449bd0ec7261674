// The strict predicates and the triangle pair test on hand-made configurations: crossing
// counts, touching never does, in either order of the pair.
#include "geometry/analyze_source.h"
#include "geometry/detail/triangle_pair_intersection.h"

#include <gtest/gtest.h>

#include <array>

using namespace ZedirOruveved;
using namespace ZedirOruveved::detail;

namespace {

// The triangle z = 0 spanned by (0,0,0), (1,0,0), (0,1,0).
const Point a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};

} // namespace

TEST(SegmentTriangle, CrossesOnlyThroughTheOpenInterior)
{
    const struct {
        const char* name;
        Point p, q;
        bool crosses;
    } cases[] = {
        {"pierces the interior half-way", {0.25, 0.25, -1}, {0.25, 0.25, 1}, true},
        {"pierces slantwise", {0.1, 0.1, -1}, {0.3, 0.2, 1}, true},
        {"ends on the face", {0.25, 0.25, -1}, {0.25, 0.25, 0}, false},
        {"starts on the face", {0.25, 0.25, 0}, {0.25, 0.25, 1}, false},
        {"stops short", {0.25, 0.25, -1}, {0.25, 0.25, -0.1}, false},
        {"through an edge", {0.5, 0, -1}, {0.5, 0, 1}, false},
        {"through the hypotenuse", {0.5, 0.5, -1}, {0.5, 0.5, 1}, false},
        {"through a corner", {1, 0, -1}, {1, 0, 1}, false},
        {"outside", {0.8, 0.8, -1}, {0.8, 0.8, 1}, false},
        {"in the plane", {-1, 0.2, 0}, {2, 0.2, 0}, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(segmentTriangle(t.p, t.q, a, b, c), t.crosses);
        EXPECT_EQ(segmentTriangle(t.q, t.p, a, b, c), t.crosses);
        EXPECT_EQ(segmentTriangle(t.p, t.q, a, c, b), t.crosses);
    }
    // Collinear corners: det is zero, nothing crosses.
    EXPECT_FALSE(segmentTriangle({0.5, 0, -1}, {0.5, 0, 1}, a, b, {2, 0, 0}));
}

TEST(Inside, StrictlyInsideEitherWinding)
{
    const P2 p0{0, 0}, p1{1, 0}, p2{0, 1};
    const struct {
        const char* name;
        P2 point;
        bool isInside;
    } cases[] = {
        {"centroid", {1.0 / 3, 1.0 / 3}, true},
        {"corner", {0, 0}, false},
        {"on an edge", {0.5, 0}, false},
        {"on the hypotenuse", {0.5, 0.5}, false},
        {"within the band of an edge", {0.3, 1e-10}, false},
        {"outside", {1, 1}, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(inside(t.point, p0, p1, p2), t.isInside);
        EXPECT_EQ(inside(t.point, p0, p2, p1), t.isInside);
    }
    EXPECT_FALSE(inside({1, 0}, {0, 0}, {1, 0}, {2, 0})); // zero area
}

namespace {

using Corners = std::array<Point, 3>;

bool intersect(const Corners& p, const Corners& q)
{
    return trianglesIntersect(p[0], p[1], p[2], q[0], q[1], q[2]);
}

} // namespace

TEST(TrianglePairTest, CrossingAndTouchingConfigurations)
{
    const Corners flat{a, b, c};
    const struct {
        const char* name;
        Corners p, q;
        bool intersects;
    } cases[] = {
        {"edge through the interior", flat, {{{0.2, 0.2, -1}, {0.2, 0.2, 1}, {-1, -1, 0.5}}}, true},
        {"shared vertex, apart", flat, {{{0, 0, 0}, {-1, 0, 1}, {0, -1, 1}}}, false},
        {"shared vertex, coplanar, apart", flat, {{{0, 0, 0}, {-1, 0, 0}, {0, -1, 0}}}, false},
        {"vertex resting on the face", flat, {{{0.2, 0.2, 0}, {0, 0, 1}, {1, 1, 1}}}, false},
        {"coplanar, edges cross", flat, {{{0.5, 0.5, 0}, {-0.5, 0.2, 0}, {0.2, -0.5, 0}}}, true},
        {"coplanar, one within the other", {{{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}}}, flat, true},
        {"coplanar, touching along part of an edge", flat, {{{0.2, 0, 0}, {0.6, 0, 0}, {0.4, -1, 0}}}, false},
        {"parallel planes 1e-6 apart", flat, {{{0, 0, 1e-6}, {1, 0, 1e-6}, {0, 1, 1e-6}}}, false},
        // The plane y = 0 meets the plane z = 0 in a segment whose two ends lie on edges of
        // both triangles: no edge passes through an interior, yet they cross.
        {"shared segment ending on edges of both",
         {{{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}},
         {{{-1, 1, 0}, {1, 1, 0}, {0, -1, 0}}},
         true},
        {"edge resting across the face", flat, {{{0.1, 0.1, 0}, {0.4, 0.3, 0}, {0.2, 0.2, 1}}}, false},
        {"edges meeting at a point", flat, {{{0.5, -1, 1}, {0.5, 1, -1}, {0.5, -1, -1}}}, false},
        {"edge resting across the face, sunk within the band",
         flat,
         {{{0.1, 0.1, -1e-12}, {0.4, 0.3, -1e-12}, {0.2, 0.2, 1}}},
         false},
        {"plane x = 0, edges cross",
         {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
         {{{0, 0.5, 0.5}, {0, -0.5, 0.2}, {0, 0.2, -0.5}}},
         true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(intersect(t.p, t.q), t.intersects);
        EXPECT_EQ(intersect(t.q, t.p), t.intersects);
    }
}

// The projection drops the axis of the largest normal component, ties to the later axis.
// Dropping a wrong axis would flatten these triangles into segments, and nothing would be
// reported.
TEST(TrianglePairTest, CoplanarPairsAreProjectedAlongTheLargestNormalComponent)
{
    // Normal (1, 1, 0): |N.x| = |N.y| > |N.z|, so y is dropped and (x, z) kept. In the
    // plane x + y = 1, a small triangle within a large one.
    const Corners large{{{1, 0, -1}, {0, 1, -1}, {0.5, 0.5, 2}}};
    const Corners small{{{0.5, 0.5, 0}, {0.4, 0.6, 0}, {0.45, 0.55, 0.1}}};
    EXPECT_TRUE(intersect(large, small));
    EXPECT_TRUE(intersect(small, large));
    // The plane z = 0 works in (x, y).
    EXPECT_TRUE(intersect({{{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}}}, {{{0.1, 0.1, 0}, {0.2, 0.1, 0}, {0.1, 0.2, 0}}}));
}

// A thin sliver that only touches a larger triangle at a shared corner. Its normal is so
// short that the planes count as parallel, and its first corner lies in the larger
// triangle's plane; its other corners are far from it, so it is not coplanar and does
// not cross. Judged coplanar from the first corner alone, its flattened shadow would lie
// inside the larger triangle and be reported. Slivers of this shape line every Boolean seam.
TEST(TrianglePairTest, SliverTouchingAtACornerIsNotCoplanar)
{
    const Point p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    const Point q0 = p0, q1{0.2, 0.2, 0.5}, q2{0.2 + 1e-10, 0.2, 0.5};
    const Point n = cross(difference(p1, p0), difference(p2, p0));
    const Point m = cross(difference(q1, q0), difference(q2, q0));
    const Point d = cross(n, m);
    ASSERT_LE(d.x * d.x + d.y * d.y + d.z * d.z, parallelPlanesBound); // the planes count as parallel
    EXPECT_FALSE(trianglesIntersect(p0, p1, p2, q0, q1, q2));

    // The same touch inside a mesh, where the pair shares vertex 0 and reaches the test.
    const PrintMesh mesh{{p0, p1, p2, q1, q2}, {{0, 1, 2}, {0, 3, 4}}};
    for (const bool sweep : {false, true}) {
        MeshAnalysisOptions options;
        options.disableBoxIndex = sweep;
        const MeshAnalysisResult result = analyzeSource(mesh, options);
        EXPECT_EQ(result.intersectionTests, 1u);
        EXPECT_EQ(result.selfIntersections, 0u);
    }

    // A sliver that does lie in the plane and inside the larger triangle still crosses.
    EXPECT_TRUE(trianglesIntersect(p0, p1, p2, {0.2, 0.2, 0}, {0.4, 0.2, 0}, {0.3, 0.2 + 1e-6, 0}));
}

// Two triangles of a float-rounded UV sphere (radius 50, 30 x 60) that share only the
// corner p0 = q2. The edge q1-q2 ends at that corner and is nearly parallel to P's plane
// (det about 5.9e-6), so rounding puts u = v = 1.2e-9 and t = 0.999999998 just inside
// the bands, where the exact values are 0, 0 and 1: before segments ending at a corner
// were ruled out, the pair was reported as crossing.
TEST(TrianglePairTest, EdgeEndingAtTheSharedCornerOfAFloatSphereDoesNotCross)
{
    const Point p0{-43.06406021118164, 4.526215076446533, 25.0};
    const Point p1{-45.67727279663086, 2.5878637001874004e-14, 20.33683204650879};
    const Point p2{-43.30126953125, 2.4532503442977263e-14, 25.0};
    const Point q0{-42.35503387451172, 9.002840042114258, 25.0};
    const Point q1{-45.42704772949219, 4.774575233459473, 20.33683204650879};
    const Point q2 = p0;
    EXPECT_FALSE(segmentTriangle(q1, q2, p0, p1, p2));
    EXPECT_FALSE(segmentTriangle(q2, q1, p0, p1, p2));
    EXPECT_FALSE(trianglesIntersect(p0, p1, p2, q0, q1, q2));
    EXPECT_FALSE(trianglesIntersect(q0, q1, q2, p0, p1, p2));

    // The same pair inside a mesh, where it shares vertex 0 and reaches the exact test.
    const PrintMesh mesh{{p0, p1, p2, q0, q1}, {{0, 1, 2}, {3, 4, 0}}};
    for (const bool sweep : {false, true}) {
        MeshAnalysisOptions options;
        options.disableBoxIndex = sweep;
        const MeshAnalysisResult result = analyzeSource(mesh, options);
        EXPECT_EQ(result.intersectionTests, 1u);
        EXPECT_EQ(result.selfIntersections, 0u);
    }
}
