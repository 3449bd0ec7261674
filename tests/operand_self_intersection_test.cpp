// The engine's self-intersection check against CGAL's does_self_intersect, whose answers
// it must give exactly: touching counts, faces along an edge intersect only when folded
// onto each other, faces at a vertex when the far side of one meets the other.
#include "engine/operand_self_intersection.h"

#include "support/test_meshes.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace ZedirOruveved;

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

Engine::OperandStorage operandOf(const PrintMesh& mesh)
{
    Engine::OperandStorage operand;
    for (const Point& p : mesh.vertices)
        operand.points.push_back({p.x, p.y, p.z});
    for (const Triangle& t : mesh.triangles)
        operand.triangles.push_back({t[0], t[1], t[2]});
    return operand;
}

// CGAL's answer, or nothing when the triangles do not make a surface mesh (an edge with
// more than two faces, or two faces running along an edge the same way).
std::optional<bool> cgalAnswer(const PrintMesh& mesh)
{
    using Surface = CGAL::Surface_mesh<Kernel::Point_3>;
    Surface surface;
    std::vector<Surface::Vertex_index> vertices;
    for (const Point& p : mesh.vertices)
        vertices.push_back(surface.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const Triangle& t : mesh.triangles)
        if (surface.add_face(vertices[t[0]], vertices[t[1]], vertices[t[2]]) == Surface::null_face())
            return std::nullopt;
    return CGAL::Polygon_mesh_processing::does_self_intersect(surface);
}

PrintMesh twoTriangles(std::vector<Point> vertices, Triangle a, Triangle b)
{
    return PrintMesh{std::move(vertices), {a, b}};
}

} // namespace

TEST(OperandSelfIntersection, AnswersAsCgalOnNamedConfigurations)
{
    const std::vector<Point> flat{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    auto with = [&flat](std::initializer_list<Point> more) {
        std::vector<Point> vertices = flat;
        vertices.insert(vertices.end(), more);
        return vertices;
    };
    const PrintMesh touchingCubes = TestMeshes::combined(TestMeshes::unitCube(), TestMeshes::box({1, 0, 0}, {2, 1, 1}));
    const PrintMesh crossingCubes =
        TestMeshes::combined(TestMeshes::unitCube(), TestMeshes::box({0.5, 0.2, 0.3}, {1.5, 1.2, 1.3}));
    const PrintMesh degenerate{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 3, 1}}};
    const struct {
        const char* name;
        PrintMesh mesh;
        bool intersecting;
    } cases[] = {
        {"apart", twoTriangles(with({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}), {0, 1, 2}, {3, 4, 5}), false},
        {"corner resting on a face", twoTriangles(with({{0.5, 0.5, 0}, {1, 0, 1}, {0, 1, 1}}), {0, 1, 2}, {3, 4, 5}),
         true},
        {"edges touching", twoTriangles(with({{1, 0, 0}, {1, 0, 1}, {3, 0, 1}}), {0, 1, 2}, {3, 4, 5}), true},
        {"shared vertex, apart", twoTriangles(with({{-1, 0, 1}, {0, -1, 1}}), {0, 1, 2}, {0, 3, 4}), false},
        {"shared vertex, far side through the face",
         twoTriangles(with({{0.5, 0.5, -1}, {0.5, 0.5, 1}}), {0, 1, 2}, {0, 3, 4}), true},
        {"shared vertex, coplanar overlap", twoTriangles(with({{1, 1, 0}, {2, 1, 0}}), {0, 1, 2}, {0, 3, 4}), true},
        {"shared vertex, coplanar apart", twoTriangles(with({{-1, 0, 0}, {0, -1, 0}}), {0, 1, 2}, {0, 4, 3}), false},
        {"shared edge, open fold", twoTriangles(with({{1, 1, 1}}), {0, 1, 2}, {2, 1, 3}), false},
        {"shared edge, flat", twoTriangles(with({{2, 2, 0}}), {0, 1, 2}, {2, 1, 3}), false},
        {"shared edge, folded onto", twoTriangles(with({{0.5, 0.5, 0}}), {0, 1, 2}, {2, 1, 3}), true},
        {"coplanar overlap", twoTriangles(with({{0.5, 0.5, 0}, {3, 0.5, 0}, {0.5, 3, 0}}), {0, 1, 2}, {3, 4, 5}), true},
        {"crossing", twoTriangles(with({{0.5, 0.5, -1}, {0.5, 0.5, 1}, {3, 3, 0}}), {0, 1, 2}, {3, 4, 5}), true},
        {"tetrahedron", TestMeshes::tetrahedron(), false},
        {"icosphere", TestMeshes::icosphere(3), false},
        {"cubes touching face to face", touchingCubes, true},
        {"cubes crossing", crossingCubes, true},
        {"collinear face", degenerate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<bool> cgal = cgalAnswer(c.mesh);
        ASSERT_TRUE(cgal.has_value());
        EXPECT_EQ(*cgal, c.intersecting); // the case is what its name says
        EXPECT_EQ(Engine::operandSelfIntersects(operandOf(c.mesh).view()), *cgal);
    }
}

// Random polygon meshes with corners on a small grid, where touching, shared vertices and
// edges, coplanar folds and crossings all come up; the answers must be CGAL's.
TEST(OperandSelfIntersection, AnswersAsCgalOnRandomMeshes)
{
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> grid(0, 3);
    int compared = 0;
    int intersecting = 0;
    for (int round = 0; round < 3000; ++round) {
        PrintMesh mesh;
        const int vertexCount = 4 + round % 9;
        for (int i = 0; i < vertexCount; ++i)
            mesh.vertices.push_back({double(grid(random)), double(grid(random)), double(grid(random))});
        std::uniform_int_distribution<std::uint32_t> corner(0, static_cast<std::uint32_t>(vertexCount - 1));
        const int triangleCount = 2 + round % 5;
        for (int j = 0; j < triangleCount; ++j) {
            const Triangle t{corner(random), corner(random), corner(random)};
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
                mesh.triangles.push_back(t);
        }
        const std::optional<bool> cgal = cgalAnswer(mesh);
        if (!cgal)
            continue;
        SCOPED_TRACE(round);
        ASSERT_EQ(Engine::operandSelfIntersects(operandOf(mesh).view()), *cgal);
        ++compared;
        intersecting += *cgal ? 1 : 0;
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(intersecting, 200);
    EXPECT_GT(compared - intersecting, 200);
}

// A large operand is checked in parts, two at once, and across them: a crossing found
// whichever part holds it, and where it lies across a split.
TEST(OperandSelfIntersection, LargeOperandsAreCheckedEverywhere)
{
    using TestMeshes::combined;
    using TestMeshes::icosphere;
    // Two spheres of 81,920 faces side by side along x, apart: checked in halves split
    // between them, a far triangle at x = 10 making the count even.
    const PrintMesh far{{{10, 0, 0}, {10, 1, 0}, {10, 0, 1}}, {{0, 1, 2}}};
    const PrintMesh spheres = combined(combined(icosphere(6, 1.0, {-1.5, 0, 0}), icosphere(6, 1.0, {1.2, 0, 0})), far);
    EXPECT_FALSE(Engine::operandSelfIntersects(operandOf(spheres).view()));
    // A small box through the surface of either sphere, within one half.
    for (const Point& place : {Point{-0.5, 0, 0}, Point{0.2, 0, 0}}) {
        SCOPED_TRACE(place.x);
        const PrintMesh box = TestMeshes::box({place.x - 0.01, place.y - 0.01, place.z - 0.01},
                                              {place.x + 0.01, place.y + 0.01, place.z + 0.01});
        EXPECT_TRUE(Engine::operandSelfIntersects(operandOf(combined(spheres, box)).view()));
    }
    // A long triangle at y = 0.99 from just beside the left sphere into the right one: by
    // the centre of its box it falls in the left half, the faces it crosses in the right.
    const PrintMesh across{{{-1.3, 0.99, 0}, {1.25, 0.99, -0.01}, {1.25, 0.99, 0.01}}, {{0, 1, 2}}};
    EXPECT_TRUE(Engine::operandSelfIntersects(operandOf(combined(spheres, across)).view()));
}
