/*
 * Checks two geometry measures: the direction a boundary loop attaches in, found from the plane of
 * the loop's vertices, and the largest corner difference between two bounding boxes. Where the
 * vertex centre gives no side, the loop's walking order picks the direction. Input without a plane
 * yields the zero point, and invalid bounds yield infinity rather than a number.
 */
#include "geometry/mesh_measures.h"

#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ZedirOruveved;

namespace {

// Each component is compared within 1e-12, since a computed unit direction may differ from the
// exact one by rounding.
void expectDirection(const Point& actual, const Point& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

} // namespace

TEST(BoundaryAttachmentDirection, NoDirectionWithoutAPlaneOrWithBadEntries)
{
    const PrintMesh box = TestMeshes::openBox();
    const PrintMesh collinear{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {}};
    const struct {
        const char* name;
        const PrintMesh& mesh;
        std::vector<std::uint32_t> loop;
    } cases[] = {
        {"two entries", box, {4, 5}},
        {"mesh without vertices", PrintMesh{}, {0, 1, 2}},
        {"entry equal to the vertex count", box, {4, 5, 8}},
        {"collinear vertices", collinear, {0, 1, 2}},
    };
    // Each case lacks a plane: fewer than three entries, no vertices, the index 8 in an 8-vertex
    // box, or three points on one line. Every one of them gives the zero point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boundaryAttachmentDirection(c.mesh, c.loop), Point{});
    }
}

TEST(BoundaryAttachmentDirection, OpenBoxRimPointsUpInEitherWalkingOrder)
{
    const PrintMesh box = TestMeshes::openBox(); // rim: vertices 4, 5, 6, 7 at z = 1
    // Reversing the loop does not flip the result here, unlike the square below, whose vertex
    // centre lies in its own plane.
    expectDirection(boundaryAttachmentDirection(box, {4, 5, 6, 7}), {0, 0, 1});
    expectDirection(boundaryAttachmentDirection(box, {7, 6, 5, 4}), {0, 0, 1});
}

TEST(BoundaryAttachmentDirection, RimLevelWithTheCentreKeepsItsWalkingOrder)
{
    // The vertex centre lies in the rim's plane, so only the walking order decides.
    const PrintMesh square{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}};
    // Counterclockwise as seen from +z gives +z; the reversed loop gives -z.
    expectDirection(boundaryAttachmentDirection(square, {0, 1, 2, 3}), {0, 0, 1});
    expectDirection(boundaryAttachmentDirection(square, {3, 2, 1, 0}), {0, 0, -1});
}

TEST(MaximumBoundsDeviation, LargestCornerDifferenceOrInfinity)
{
    const MeshBounds a{{0, 0, 0}, {1, 2, 3}, true};
    MeshBounds b = a;
    // Worked through: after the maximum z grows by 0.5 the deviation is 0.5. Moving the minimum x
    // from 0 to -2 makes it 2, the largest single corner difference.
    EXPECT_EQ(maximumBoundsDeviation(a, b), 0.0);
    b.maximum.z += 0.5;
    EXPECT_EQ(maximumBoundsDeviation(a, b), 0.5);
    b.minimum.x = -2.0;
    EXPECT_EQ(maximumBoundsDeviation(a, b), 2.0);

    const double infinity = std::numeric_limits<double>::infinity();
    const MeshBounds invalid;
    // A default MeshBounds counts as invalid, and any comparison involving one gives infinity.
    EXPECT_EQ(maximumBoundsDeviation(a, invalid), infinity);
    EXPECT_EQ(maximumBoundsDeviation(invalid, a), infinity);
    EXPECT_EQ(maximumBoundsDeviation(invalid, invalid), infinity);
}
