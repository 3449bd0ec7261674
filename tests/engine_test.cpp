// The bundled engine, driven only through the C API and the way the adapter drives it:
// one context, one dispatch, the fragment count, the handles, then each fragment's data
// with a size query and a copy of exactly that size. Results are judged with CGAL's own
// checks (closed, outward, free of self-intersections), with our analysis and acceptance
// rules, and with exact volumes.
#include "engine/mcut_api.h"

#include "geometry/analysis_tolerances.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"

#include "support/test_meshes.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

// Each preset pairs one location filter with one sealing filter. Union keeps the source's part
// above the cut, sealed from outside. Difference keeps the same part, sealed from inside.
// Intersection keeps the part below, sealed from inside. The dispatch argument test shows that a
// location without a sealing, or two presets OR-ed together, is refused.
constexpr McFlags unionFlags = MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_OUTSIDE;
constexpr McFlags differenceFlags =
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;
constexpr McFlags intersectionFlags =
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_BELOW | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;
// What the adapter adds to every filter.
constexpr McFlags adapterBits = MC_DISPATCH_VERTEX_ARRAY_DOUBLE | MC_DISPATCH_ENFORCE_GENERAL_POSITION;

// A mesh as the C API takes it.
struct FlatMesh {
    // Three doubles per vertex, x then y then z, so vertexCount() is size / 3. The bad-argument
    // test overwrites single entries of this array to plant a NaN or an infinity.
    std::vector<double> coordinates;
    // Triangle corners flattened three per face, as indices into this mesh's own vertices.
    std::vector<std::uint32_t> indices;
    // One corner count per face, every entry 3 here. The bad-argument test sets one entry to 4 or
    // 2 to make the face description disagree with the index array.
    std::vector<std::uint32_t> sizes;

    // Copies the mesh's points and triangles in their stored order, so vertex and face numbering
    // match the PrintMesh exactly.
    explicit FlatMesh(const PrintMesh& mesh)
    {
        for (const Point& p : mesh.vertices)
            coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
        for (const Triangle& t : mesh.triangles)
            indices.insert(indices.end(), t.begin(), t.end());
        sizes.assign(mesh.triangles.size(), 3);
    }
    // The C API takes 32-bit counts, so the size_t results are narrowed here.
    std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(coordinates.size() / 3); }
    std::uint32_t faceCount() const { return static_cast<std::uint32_t>(sizes.size()); }
};

// One connected component as read back from the engine: its local mesh plus the two location codes
// the engine reports for it.
struct Fragment {
    PrintMesh mesh;
    // Both codes are filled by 4-byte queries in readFragments; 0 remains only if a query fails.
    std::uint32_t fragmentLocation = 0;
    std::uint32_t patchLocation = 0;
};

// Result of one Boolean run. MC_RESULT_MAX_ENUM marks a dispatch that has not been stored yet.
struct Outcome {
    McResult dispatch = MC_RESULT_MAX_ENUM;
    // Empty unless the dispatch returned MC_NO_ERROR, because run only reads fragments after
    // success.
    std::vector<Fragment> fragments;
};

// Passes the source first and the cut second, with pointers into the FlatMeshes. The meshes must
// outlive the call; in run they are temporaries that last until the end of the full expression.
McResult dispatch(McContext context, McFlags flags, const FlatMesh& a, const FlatMesh& b)
{
    return mcDispatch(context, flags, a.coordinates.data(), a.indices.data(), a.sizes.data(), a.vertexCount(),
                      a.faceCount(), b.coordinates.data(), b.indices.data(), b.sizes.data(), b.vertexCount(),
                      b.faceCount());
}

// Reads every fragment of the context's last dispatch; a failed call fails the test.
std::vector<Fragment> readFragments(McContext context)
{
    // Follows the engine's two-step protocol: ask for the count with a null buffer, then ask for
    // exactly that many handles. Each data array is read the same way, with a size query followed
    // by a copy.
    std::vector<Fragment> fragments;
    std::uint32_t count = 0;
    EXPECT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, nullptr, &count), MC_NO_ERROR);
    // Stopping here avoids a second call with a zero count. BadQueriesAreInvalidValues shows that
    // a zero count with a buffer is refused.
    if (count == 0)
        return fragments;
    // Sized to the exact count, because asking for more handles than exist (2 for 1 fragment) is
    // MC_INVALID_VALUE.
    std::vector<McConnectedComponent> handles(count, nullptr);
    EXPECT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, count, handles.data(), nullptr),
              MC_NO_ERROR);
    for (McConnectedComponent handle : handles) {
        Fragment fragment;
        // Reused for the vertex query and the triangle query; each size query overwrites it before
        // the copy uses it.
        McSize bytes = 0;
        EXPECT_EQ(
            mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, 0, nullptr, &bytes),
            MC_NO_ERROR);
        // A vertex is three 8-byte doubles, so a valid size is a multiple of 24. For example, 8
        // vertices take 192 bytes, which is 24 doubles.
        EXPECT_EQ(bytes % 24, 0u);
        std::vector<double> coordinates(bytes / 8);
        // Copies with exactly the reported size. The engine refuses both shorter and longer
        // buffers.
        EXPECT_EQ(mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, bytes,
                                              coordinates.data(), nullptr),
                  MC_NO_ERROR);
        // The i + 2 guard drops a trailing partial vertex instead of reading past the end; the
        // modulo check above already flags one as a failure.
        for (std::size_t i = 0; i + 2 < coordinates.size(); i += 3)
            fragment.mesh.vertices.push_back({coordinates[i], coordinates[i + 1], coordinates[i + 2]});
        EXPECT_EQ(mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, 0,
                                              nullptr, &bytes),
                  MC_NO_ERROR);
        // A triangle is three 4-byte indices, so a valid size is a multiple of 12.
        EXPECT_EQ(bytes % 12, 0u);
        std::vector<std::uint32_t> indices(bytes / 4);
        EXPECT_EQ(mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, bytes,
                                              indices.data(), nullptr),
                  MC_NO_ERROR);
        // Each index must lie below this fragment's vertex count: fragments carry their own vertex
        // arrays, not indices into the operands.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_LT(indices[i + c], fragment.mesh.vertices.size()) << "indices are local to the fragment";
            fragment.mesh.triangles.push_back({indices[i], indices[i + 1], indices[i + 2]});
        }
        // The location queries take exactly 4 bytes. An 8-byte request is refused, as the
        // bad-query test checks.
        EXPECT_EQ(mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_PATCH_LOCATION, 4,
                                              &fragment.patchLocation, nullptr),
                  MC_NO_ERROR);
        EXPECT_EQ(mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_FRAGMENT_LOCATION, 4,
                                              &fragment.fragmentLocation, nullptr),
                  MC_NO_ERROR);
        fragments.push_back(std::move(fragment));
    }
    return fragments;
}

// One whole Boolean on a fresh context, released afterwards.
Outcome run(const PrintMesh& source, const PrintMesh& cut, McFlags filter)
{
    // A fresh context per call, so no run sees fragments or handles from an earlier dispatch.
    Outcome outcome;
    McContext context = nullptr;
    EXPECT_EQ(mcCreateContext(&context, 0), MC_NO_ERROR);
    // ORs in the adapter's bits, so every helper-driven run uses double vertices and enforced
    // general position.
    outcome.dispatch = dispatch(context, filter | adapterBits, FlatMesh(source), FlatMesh(cut));
    // A failed dispatch leaves the fragments empty; the caller reads only outcome.dispatch.
    if (outcome.dispatch == MC_NO_ERROR)
        outcome.fragments = readFragments(context);
    // Released even after a failed dispatch; ReleaseAfterFailedDispatch checks that this succeeds.
    EXPECT_EQ(mcReleaseContext(context), MC_NO_ERROR);
    return outcome;
}

// CGAL's verdict on one fragment.
struct SolidCheck {
    // True when CGAL finds the triangle soup can form a polygon mesh, meaning no edge is shared by
    // more than two triangles in conflicting ways.
    bool manifold = false;
    bool closed = false;
    // Starts pessimistic, so a fragment that fails an earlier check never reports itself free of
    // self-intersections.
    bool selfIntersecting = true;
    bool outward = false;
    // Positive for an outward-facing closed shell, negative for an inward-facing one such as a
    // cavity. It stays 0 when the mesh is not closed.
    double volume = 0.0; // signed
};

// Runs CGAL's checks in order and returns early. A soup that cannot become a mesh stops at
// manifold; an open mesh stops at closed. Later fields keep their defaults in both cases.
SolidCheck checkSolid(const PrintMesh& mesh)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    SolidCheck check;
    std::vector<Kernel::Point_3> points;
    for (const Point& p : mesh.vertices)
        points.emplace_back(p.x, p.y, p.z);
    // Copies the triangles into the std::array form the soup functions take.
    std::vector<std::array<std::uint32_t, 3>> triangles(mesh.triangles.begin(), mesh.triangles.end());
    check.manifold = PMP::is_polygon_soup_a_polygon_mesh(triangles);
    if (!check.manifold)
        return check;
    Mesh solid;
    PMP::polygon_soup_to_polygon_mesh(points, triangles, solid);
    check.closed = CGAL::is_closed(solid);
    if (!check.closed)
        return check;
    // Self-intersection, orientation and volume are only meaningful on a closed mesh, so they run
    // only after the closed check.
    check.selfIntersecting = PMP::does_self_intersect(solid);
    check.outward = PMP::is_outward_oriented(solid);
    // The signed enclosed volume; its sign follows the face orientation, which is how cavities
    // show up as negative.
    check.volume = PMP::volume(solid);
    return check;
}

// Triangles the acceptance rules call degenerate: a doubled area whose square is at most
// 1e-24, computed on the doubles the engine hands out.
std::size_t countSlivers(const PrintMesh& mesh)
{
    // The cross product's length is twice the triangle's area, so its squared length is compared
    // to the bound with no square root. Example: legs of length 1 and 1e-12 at right angles give a
    // length of 1e-12 and a square of 1e-24, so the triangle counts.
    std::size_t slivers = 0;
    for (const Triangle& t : mesh.triangles) {
        const Point& a = mesh.vertices[t[0]];
        const Point& b = mesh.vertices[t[1]];
        const Point& c = mesh.vertices[t[2]];
        const Point u{b.x - a.x, b.y - a.y, b.z - a.z};
        const Point v{c.x - a.x, c.y - a.y, c.z - a.z};
        // Cross product of the two edges from corner a.
        const Point n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        slivers += n.x * n.x + n.y * n.y + n.z * n.z <= degenerateAreaBound ? 1 : 0;
    }
    return slivers;
}

// Area of a polygon in the xy plane, its corners in order.
double shoelace(const std::vector<Point>& corners)
{
    // Sums the xy cross terms of consecutive corners, giving twice the signed area;
    // counter-clockwise order is positive and z is ignored. Example: (0,0),(1,0),(1,1),(0,1) gives
    // terms 0, 1, 1, 0, total 2, area 1.
    double twice = 0.0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point& p = corners[i];
        // The modulo wraps the last corner back to the first, closing the polygon.
        const Point& q = corners[(i + 1) % corners.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice / 2;
}

// Every fragment is a clean closed shell; the first `outward` of them face outward and the
// rest (cavities) inward. Returns the total signed volume.
double expectShells(const Outcome& outcome, std::size_t count, std::size_t outward)
{
    // Runs every per-fragment check even when the dispatch failed or the count is wrong, so one
    // call reports every failure.
    EXPECT_EQ(outcome.dispatch, MC_NO_ERROR);
    EXPECT_EQ(outcome.fragments.size(), count);
    double total = 0.0;
    // Loops over the fragments actually returned, not count, so a mismatch in number never skips
    // or overruns a check.
    for (std::size_t i = 0; i < outcome.fragments.size(); ++i) {
        const SolidCheck check = checkSolid(outcome.fragments[i].mesh);
        EXPECT_TRUE(check.manifold && check.closed) << "fragment " << i;
        EXPECT_FALSE(check.selfIntersecting) << "fragment " << i;
        EXPECT_EQ(countSlivers(outcome.fragments[i].mesh), 0u) << "fragment " << i;
        // A cavity's shell, turned inside out, is a solid of its own.
        const PrintMesh& shell = outcome.fragments[i].mesh;
        // The shell is checked by the same acceptance rules the program applies to Boolean
        // operands. Cavity shells are reversed first, so the rules see an outward solid.
        const MeshValidationResult verdict =
            validateBooleanOperand(analyzeSource(i < outward ? shell : reversed(shell), MeshAnalysisOptions{}));
        EXPECT_EQ(verdict.code, MeshValidationCode::Accepted) << "fragment " << i << ": " << verdict.message;
        // Ties orientation to position: the engine must list every outward shell before every
        // cavity.
        EXPECT_EQ(check.outward, i < outward) << "fragment " << i;
        EXPECT_EQ(check.volume > 0, i < outward) << "fragment " << i;
        // Summing signed volumes makes cavities subtract. Example: the nested cutter difference
        // gives +1 for the outer cube and -0.125 for the cavity, so 0.875.
        total += check.volume;
    }
    return total;
}

struct PresetCase {
    const char* name;
    McFlags filter;
    // The cubes overlap in a 0.5 by 0.5 by 0.5 block of volume 0.125. Union is 1 + 1 - 0.125 =
    // 1.875, difference is 1 - 0.125 = 0.875, and intersection is 0.125.
    double volume; // of [0,1]^3 and the same cube moved by (0.5, 0.5, 0.5)
    // The location codes every fragment of this preset must report.
    std::uint32_t fragmentLocation;
    std::uint32_t patchLocation;
};

const PresetCase presetCases[] = {
    {"union", unionFlags, 1.875, MC_FRAGMENT_LOCATION_ABOVE, MC_PATCH_LOCATION_OUTSIDE},
    {"difference", differenceFlags, 0.875, MC_FRAGMENT_LOCATION_ABOVE, MC_PATCH_LOCATION_INSIDE},
    {"intersection", intersectionFlags, 0.125, MC_FRAGMENT_LOCATION_BELOW, MC_PATCH_LOCATION_INSIDE},
};

} // namespace

TEST(Engine, OverlappingCubesGiveExactVolumesAndLocations)
{
    const PrintMesh a = unitCube();
    const PrintMesh b = translated(unitCube(), {0.5, 0.5, 0.5});
    for (const PresetCase& preset : presetCases) {
        SCOPED_TRACE(preset.name);
        const Outcome outcome = run(a, b, preset.filter);
        // EXPECT_DOUBLE_EQ allows only a few units in the last place. Every coordinate here is a
        // multiple of 0.5, so the exact volumes are reachable.
        EXPECT_DOUBLE_EQ(expectShells(outcome, 1, 1), preset.volume);
        // Each fragment must report the preset's codes, not just the first one.
        for (const Fragment& fragment : outcome.fragments) {
            EXPECT_EQ(fragment.fragmentLocation, preset.fragmentLocation);
            EXPECT_EQ(fragment.patchLocation, preset.patchLocation);
        }
    }
}

TEST(Engine, FloatVerticesAreAccepted)
{
    const PrintMesh a = unitCube();
    const PrintMesh b = translated(unitCube(), {0.5, 0.5, 0.5});
    // Every coordinate here (0, 0.5, 1, 1.5) is exact in float, so the float run must give the
    // same volume as the double run.
    std::vector<float> fa, fb;
    for (const Point& p : a.vertices)
        fa.insert(fa.end(), {float(p.x), float(p.y), float(p.z)});
    for (const Point& p : b.vertices)
        fb.insert(fb.end(), {float(p.x), float(p.y), float(p.z)});
    const FlatMesh ma(a), mb(b);
    McContext context = nullptr;
    ASSERT_EQ(mcCreateContext(&context, 0), MC_NO_ERROR);
    // Built by hand because run always adds the double flag. The index and size arrays come from
    // the FlatMeshes; only the vertex arrays are swapped.
    ASSERT_EQ(mcDispatch(context, unionFlags | MC_DISPATCH_VERTEX_ARRAY_FLOAT, fa.data(), ma.indices.data(),
                         ma.sizes.data(), ma.vertexCount(), ma.faceCount(), fb.data(), mb.indices.data(),
                         mb.sizes.data(), mb.vertexCount(), mb.faceCount()),
              MC_NO_ERROR);
    // Fragments are read directly after the successful dispatch and before release, since handles
    // belong to the context.
    Outcome outcome{MC_NO_ERROR, readFragments(context)};
    EXPECT_EQ(mcReleaseContext(context), MC_NO_ERROR);
    EXPECT_DOUBLE_EQ(expectShells(outcome, 1, 1), 1.875);
}

TEST(Engine, IcospheresObeyInclusionExclusion)
{
    const PrintMesh a = icosphere(3, 1.0);
    const PrintMesh b = icosphere(3, 0.8, {0.9, 0.3, 0.1});
    // Reference volumes of the operands, measured by CGAL on the input meshes.
    const double volumeA = checkSolid(a).volume;
    const double volumeB = checkSolid(b).volume;
    const double united = expectShells(run(a, b, unionFlags), 1, 1);
    const double difference = expectShells(run(a, b, differenceFlags), 1, 1);
    const double common = expectShells(run(a, b, intersectionFlags), 1, 1);
    // Inclusion and exclusion give |A union B| + |A intersect B| = |A| + |B|, and |A minus B| + |A
    // intersect B| = |A|. Both hold to 1e-12 absolute.
    EXPECT_NEAR(united + common, volumeA + volumeB, 1e-12);
    EXPECT_NEAR(difference + common, volumeA, 1e-12);
    // Makes sure the spheres really overlap, so the identities are not met trivially with an empty
    // intersection.
    EXPECT_GT(common, 0.1);
}

TEST(Engine, CubeMinusCylinderThroughItIsOneShellWithAHole)
{
    const int segments = 32;
    const double radius = 0.25;
    const PrintMesh cylinder = TestMeshes::cylinder(segments, radius, -1.0, 2.0, {0.5, 0.5, 0.0});
    const Outcome outcome = run(unitCube(), cylinder, differenceFlags);
    // The area of a regular polygon with n corners on radius r is n/2 times r squared times sin(2
    // pi / n). For n = 32 and r = 0.25 this is 16 times 0.0625 times sin(pi/16), about 0.195. The
    // hole runs the cube's full unit height, so the same number is the removed volume.
    const double polygonArea = 0.5 * segments * radius * radius * std::sin(2 * std::numbers::pi / segments);
    EXPECT_NEAR(expectShells(outcome, 1, 1), 1.0 - polygonArea, 1e-12);
    // A genus-one surface: V - E + F = 0.
    const PrintMesh& mesh = outcome.fragments.at(0).mesh;
    // A closed triangle mesh has E = 3F/2. The sum V + F is taken before subtracting, so the
    // unsigned arithmetic stays non-negative for genus 0 or 1 and is exactly 0 for genus 1.
    EXPECT_EQ(mesh.vertices.size() + mesh.triangles.size() - 3 * mesh.triangles.size() / 2, 0u);
}

// A tetrahedron with one corner inside the cube and three outside at x = 2: its edges
// cross the face x = 1 at a third of their length, at points whose coordinates are
// (2a + p) / 3. With dyadic a and p the numerator is exact, so the correctly rounded
// division gives the nearest double the engine must hand out.
TEST(Engine, IntersectionPointsRoundToTheNearestDouble)
{
    const Point inner{0.5, 0.5, 0.25};
    const Point outer[3] = {{2, 1.5, 0.75}, {2, 0.25, 0.875}, {2, 0.625, 0.0625}};
    // Four triangular faces whose winding is not known in advance.
    PrintMesh tetrahedron{{inner, outer[0], outer[1], outer[2]}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}};
    // Flips the tetrahedron when CGAL measures a negative volume, because inside-out operands are
    // refused as invalid operations.
    if (checkSolid(tetrahedron).volume < 0)
        tetrahedron = reversed(tetrahedron);
    const Outcome outcome = run(unitCube(), tetrahedron, unionFlags);
    expectShells(outcome, 1, 1);
    ASSERT_EQ(outcome.fragments.size(), 1u);
    const std::vector<Point>& vertices = outcome.fragments[0].mesh.vertices;
    for (const Point& p : outer) {
        // Each point has x = (2 times 0.5 + 2) / 3 = 1 exactly. For the first outer corner, y = (1
        // + 1.5) / 3 and z = (0.5 + 0.75) / 3, each a single correctly rounded division.
        const Point expected{1.0, (2 * inner.y + p.y) / 3.0, (2 * inner.z + p.z) / 3.0};
        // std::find compares points exactly, so only the nearest double itself matches.
        EXPECT_NE(std::find(vertices.begin(), vertices.end(), expected), vertices.end())
            << "(1, " << expected.y << ", " << expected.z << ") missing";
    }
}

// The cylinder's vertex at 225 degrees lies one unit in the last place off the diagonal
// x = y of the cube's top and bottom faces (cos and sin of 5 pi/4 differ in their last
// bit). Exact corefinement puts intersection points within rounding of that vertex, and
// rounding turns the triangles between them into slivers the acceptance rules reject.
TEST(Engine, RoundingSliversNearACubeDiagonalAreRemoved)
{
    const struct {
        const char* name;
        double zMinimum;
        McFlags filter;
    } cases[] = {
        {"through hole", -0.5, differenceFlags},     {"hole from the bottom face", 0.0, differenceFlags},
        {"blind hole", 0.5, differenceFlags},        {"peg through", -0.5, unionFlags},
        {"peg on the bottom face", 0.0, unionFlags},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight segments; the test relies on vertex 10 being the one just off the diagonal and
        // asserts that premise before using it.
        const PrintMesh cylinder = TestMeshes::cylinder(8, 0.25, c.zMinimum, 2.0, {0.5, 0.5, 0.0});
        const Point& offDiagonal = cylinder.vertices[10];
        // These two assertions check the fixture's premise, a vertex distinct from the diagonal
        // but within 2.3e-16 of it, so the test cannot pass for the wrong reason.
        ASSERT_NE(offDiagonal.x, offDiagonal.y) << "the fixture needs the vertex just off the diagonal";
        ASSERT_LT(std::abs(offDiagonal.x - offDiagonal.y), 2.3e-16);
        std::vector<Point> ring;
        // The cross-section polygon is taken from every second one of the first 16 vertices, eight
        // corners in order, so shoelace gives the exact prism cross-section the engine must keep.
        for (std::size_t i = 0; i < 16; i += 2)
            ring.push_back(cylinder.vertices[i]);
        // The cube spans z from 0 to 1, so a cylinder starting at -0.5 or 0 has height 1 inside
        // it, and one starting at 0.5 has height 0.5.
        const double inside = 1.0 - std::max(c.zMinimum, 0.0); // height of the cylinder inside the cube
        // A hole removes area times the inside height. A peg adds area times the length outside
        // the cube, which is the total length 2.0 - zMinimum minus the inside part. Example, peg
        // through: 2.5 - 1 = 1.5.
        const double expected = c.filter == differenceFlags ? 1.0 - shoelace(ring) * inside
                                                            : 1.0 + shoelace(ring) * (2.0 - c.zMinimum - inside);
        EXPECT_NEAR(expectShells(run(unitCube(), cylinder, c.filter), 1, 1), expected, 1e-14);
    }
}

// A step of 1e-13 is thin in exact arithmetic too: its walls are slivers that no
// rounding made, and the engine hands them on for the acceptance rules to judge.
TEST(Engine, SliversLargerThanRoundingStay)
{
    // The box rises 1e-13 above the cube's top face, so the union gets walls of that height.
    const PrintMesh step = box({0.25, 0.25, 0.5}, {0.75, 0.75, 1.0 + 1e-13});
    const Outcome outcome = run(unitCube(), step, unionFlags);
    ASSERT_EQ(outcome.dispatch, MC_NO_ERROR);
    ASSERT_EQ(outcome.fragments.size(), 1u);
    // The slivers must survive: only rounding artefacts are removed, and these are geometry.
    EXPECT_GT(countSlivers(outcome.fragments[0].mesh), 0u);
    // expectShells is not used, because its sliver check would fail by design here. Only closure
    // and volume are asserted.
    const SolidCheck check = checkSolid(outcome.fragments[0].mesh);
    EXPECT_TRUE(check.closed);
    // Extra volume is the 0.5 by 0.5 footprint times 1e-13, that is 0.25e-13, checked to 1e-15.
    EXPECT_NEAR(check.volume, 1.0 + 0.25 * 1e-13, 1e-15);
}

namespace {

// The whole result of an outcome as one mesh, its fragments one after another.
PrintMesh resultMesh(const Outcome& outcome)
{
    // Starts empty, so a single fragment gives back that fragment and no fragments give an empty
    // mesh.
    PrintMesh mesh;
    for (const Fragment& fragment : outcome.fragments)
        mesh = combined(mesh, fragment.mesh);
    return mesh;
}

// Identical meshes placed symmetrically: mirrored across a plane, offset by half their
// size, or crossing on their axes. Rounding leaves intersection points a few units in the
// last place apart there, and the triangles between them are slivers.
PrintMesh mirroredAcrossX(PrintMesh mesh, double plane)
{
    // x' = 2 times plane minus x reflects across the plane x = plane; for example, with plane 2, x
    // = 0 becomes 4. A reflection turns faces inward, so reversed restores the outward winding.
    for (Point& p : mesh.vertices)
        p.x = 2 * plane - p.x;
    return reversed(std::move(mesh));
}

PrintMesh turnedAboutX(PrintMesh mesh)
{
    // (x, y, z) becomes (x, z, -y), a quarter turn about the x axis. The determinant is +1, so the
    // orientation is kept and no reversal is needed. A z-axis cylinder ends up along the y axis.
    for (Point& p : mesh.vertices)
        p = {p.x, p.z, -p.y};
    return mesh;
}

} // namespace

// Symmetric placements whose exact results are fine solids, but whose rounding leaves
// slivers: after the clean-up every Boolean is accepted and the volumes add up exactly.
TEST(Engine, SymmetricPlacementsAreCleanedToTheirExactVolumes)
{
    // Radius 5 spheres whose centres are 6 apart, so they overlap with a thick lens.
    const PrintMesh sphere = uvSphere(12, 24, 5.0);
    // Radius 5, from z = -20 to 20. Turned about x, it crosses the original at right angles with
    // the axes meeting.
    const PrintMesh cylinder = TestMeshes::cylinder(32, 5.0, -20.0, 20.0);
    const struct {
        const char* name;
        PrintMesh a, b;
    } cases[] = {
        {"24 x 12 spheres 6 apart", sphere, translated(sphere, {6, 0, 0})},
        {"cylinders crossing on their axes", cylinder, turnedAboutX(cylinder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double volumeA = checkSolid(c.a).volume;
        const double volumeB = checkSolid(c.b).volume;
        const double united = expectShells(run(c.a, c.b, unionFlags), 1, 1);
        const double common = expectShells(run(c.a, c.b, intersectionFlags), 1, 1);
        const Outcome difference = run(c.a, c.b, differenceFlags);
        // The difference may split into several pieces. Requiring all of them to face outward
        // checks each piece as a solid without fixing their number.
        const double rest = expectShells(difference, difference.fragments.size(), difference.fragments.size());
        // Relative tolerance of 1e-9 of the combined volume, looser than the cube tests because
        // the coordinates here are not dyadic.
        EXPECT_NEAR(united + common, volumeA + volumeB, 1e-9 * (volumeA + volumeB));
        EXPECT_NEAR(rest + common, volumeA, 1e-9 * volumeA);
    }
}

// Over random symmetric placements, the clean-up never buys an accepted result with a
// wrong volume: a Boolean is either refused by the rules, as it would be without the
// clean-up, or accepted with the volume inclusion and exclusion demand.
TEST(Engine, SymmetricPlacementsAreAcceptedOnlyWithTheirExactVolumes)
{
    // Fixed seed, so the 30 placements and the acceptance count are the same on every run.
    std::mt19937 random(3107);
    std::uniform_int_distribution<int> segments(3, 16);
    std::uniform_real_distribution<double> size(0.5, 30.0);
    std::uniform_real_distribution<double> share(0.2, 1.8);
    int accepted = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const double radius = size(random);
        // Always even, from 6 to 32, so the sphere has slices / 2 + 2 rings.
        const int slices = 2 * segments(random);
        PrintMesh a, b;
        // Cycles the three symmetric placements: a mirror image, a half-diameter offset, and
        // crossing cylinders.
        switch (round % 3) {
        case 0:
            a = uvSphere(slices / 2 + 2, slices, radius);
            // The mirror plane lies between 0.1 and 0.9 radius from the centre, so the image
            // always overlaps the original.
            b = mirroredAcrossX(a, radius * share(random) / 2);
            break;
        case 1:
            a = uvSphere(slices / 2 + 2, slices, radius);
            b = translated(a, {radius, 0, 0});
            break;
        default:
            // Twice as many segments and a length of 4 radii, so the ends stay outside the other
            // cylinder.
            a = TestMeshes::cylinder(2 * slices, radius, -2 * radius, 2 * radius);
            b = turnedAboutX(a);
            break;
        }
        double volumes[3] = {0, 0, 0};
        bool allAccepted = true;
        const McFlags filters[3] = {unionFlags, differenceFlags, intersectionFlags};
        for (int k = 0; k < 3; ++k) {
            const Outcome outcome = run(a, b, filters[k]);
            // The engine itself must never fail here; only the acceptance rules may turn a result
            // down.
            ASSERT_EQ(outcome.dispatch, MC_NO_ERROR);
            // The fragments are merged so the result is analysed as the single mesh the program
            // would receive.
            const PrintMesh mesh = resultMesh(outcome);
            const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
            allAccepted = allAccepted && validatePreparedMesh(analysis, true).code == MeshValidationCode::Accepted;
            // Taken from the program's own analysis, not CGAL, so the identities test the numbers
            // the program would use.
            volumes[k] = analysis.signedVolume;
        }
        // A refused round contributes nothing; the property is that accepted results are never
        // wrong.
        if (!allAccepted)
            continue;
        ++accepted;
        const double volumeA = checkSolid(a).volume;
        const double volumeB = checkSolid(b).volume;
        EXPECT_NEAR(volumes[0] + volumes[2], volumeA + volumeB, 1e-9 * (volumeA + volumeB));
        EXPECT_NEAR(volumes[1] + volumes[2], volumeA, 1e-9 * volumeA);
    }
    // Requires more than a third of the rounds to be accepted, so the volume checks cannot pass by
    // everything being refused.
    EXPECT_GT(accepted, 10);
}

// Coplanar contact, identical operands, disjoint and nested operands: the cases where
// the operands' surfaces do not cross properly.
struct ContactCase {
    const char* name;
    PrintMesh source;
    PrintMesh cut;
    McFlags filter;
    // Number of fragments the engine must return.
    std::size_t fragments;
    // How many of them come first and face outward; the rest are cavities.
    std::size_t outward;
    // Exact total signed volume, with cavities subtracted.
    double volume;
};

TEST(Engine, ContactAndNonCrossingOperands)
{
    const PrintMesh cube = unitCube();
    // A 1 by 1 by 0.5 box whose face x = 1 covers half of the cube's face. The union is 1 + 0.5 =
    // 1.5, and the difference leaves the cube unchanged.
    const PrintMesh sideBySide = box({1, 0.5, 0.25}, {2, 1.5, 0.75}); // shares part of the face x = 1
    const PrintMesh onTop = translated(unitCube(), {0, 0, 1});
    // A gap of 2 units: the union keeps both cubes as two outward shells and the intersection is
    // empty.
    const PrintMesh far = translated(unitCube(), {3, 0, 0});
    // Volume 0.125 strictly inside the cube. As a cutter in a difference it leaves the cube plus
    // an inward cavity shell.
    const PrintMesh inner = box({0.25, 0.25, 0.25}, {0.75, 0.75, 0.75});
    const ContactCase cases[] = {
        {"face part shared, union", cube, sideBySide, unionFlags, 1, 1, 1.5},
        {"face part shared, difference", cube, sideBySide, differenceFlags, 1, 1, 1.0},
        {"stacked, union", cube, onTop, unionFlags, 1, 1, 2.0},
        {"stacked, difference", cube, onTop, differenceFlags, 1, 1, 1.0},
        {"stacked, intersection", cube, onTop, intersectionFlags, 0, 0, 0.0},
        {"identical, union", cube, cube, unionFlags, 1, 1, 1.0},
        {"identical, difference", cube, cube, differenceFlags, 0, 0, 0.0},
        {"identical, intersection", cube, cube, intersectionFlags, 1, 1, 1.0},
        {"disjoint, union", cube, far, unionFlags, 2, 2, 2.0},
        {"disjoint, difference", cube, far, differenceFlags, 1, 1, 1.0},
        {"disjoint, intersection", cube, far, intersectionFlags, 0, 0, 0.0},
        {"nested cutter, union", cube, inner, unionFlags, 1, 1, 1.0},
        {"nested cutter, difference", cube, inner, differenceFlags, 2, 1, 0.875},
        {"nested cutter, intersection", cube, inner, intersectionFlags, 1, 1, 0.125},
        {"nested source, difference", inner, cube, differenceFlags, 0, 0, 0.0},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.source, c.cut, c.filter);
        // Exact equality, because every coordinate in these cases is a multiple of 0.25.
        EXPECT_DOUBLE_EQ(expectShells(outcome, c.fragments, c.outward), c.volume);
    }
}

TEST(Engine, DifferenceWithDisjointCutterKeepsTheSourceExactly)
{
    const PrintMesh source = icosphere(2, 1.0);
    const Outcome outcome = run(source, translated(unitCube(), {5, 5, 5}), differenceFlags);
    ASSERT_EQ(outcome.fragments.size(), 1u);
    const PrintMesh& result = outcome.fragments[0].mesh;
    // Same counts, so the engine neither splits faces nor welds vertices of an untouched operand.
    EXPECT_EQ(result.vertices.size(), source.vertices.size());
    EXPECT_EQ(result.triangles.size(), source.triangles.size());
    // Same point set, untouched by rounding.
    auto sortedPoints = [](std::vector<Point> points) {
        // The points are sorted lexicographically because the engine may renumber vertices; exact
        // comparison then shows no coordinate moved by even one unit in the last place.
        std::sort(points.begin(), points.end(),
                  [](const Point& p, const Point& q) { return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z); });
        return points;
    };
    EXPECT_EQ(sortedPoints(result.vertices), sortedPoints(source.vertices));
}

TEST(Engine, FragmentOrderDependsOnGeometryOnly)
{
    const PrintMesh nearCube = unitCube();
    const PrintMesh farCube = translated(unitCube(), {3, 0, 0});
    // Both argument orders are run. The near cube must come first either way, so the order does
    // not follow which operand a shell came from.
    for (const bool nearFirst : {true, false}) {
        const Outcome outcome = nearFirst ? run(nearCube, farCube, unionFlags) : run(farCube, nearCube, unionFlags);
        ASSERT_EQ(outcome.fragments.size(), 2u);
        for (const Point& p : outcome.fragments[0].mesh.vertices)
            EXPECT_LE(p.x, 1.0);
        for (const Point& p : outcome.fragments[1].mesh.vertices)
            EXPECT_GE(p.x, 3.0);
    }
}

TEST(Engine, UncuttableOperandsAreInvalidOperations)
{
    const PrintMesh cube = unitCube();
    // Two pairs of coincident triangles with opposite windings in the plane z = 0: closed
    // edge-wise but enclosing no volume.
    const PrintMesh flat{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 2, 1}, {1, 3, 2}, {1, 2, 3}}};
    const struct {
        const char* name;
        PrintMesh operand;
    } cases[] = {
        {"open", openBox()},
        {"inside out", reversed(unitCube())},
        {"one of two shells inside out", combined(unitCube(), reversed(translated(unitCube(), {3, 0, 0})))},
        {"cavity facing outward", combined(unitCube(), box({0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}))},
        {"self-intersecting", combined(unitCube(), translated(unitCube(), {0.5, 0.5, 0.5}))},
        {"touching along an edge", combined(unitCube(), translated(unitCube(), {1, 1, 0}))},
        {"two fans at a shared corner", welded(combined(unitCube(), translated(unitCube(), {1, 1, 1})))},
        {"repeated corner", PrintMesh{cube.vertices, {{0, 0, 1}, {0, 1, 2}}}},
        {"no volume", flat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both streams are captured so anything the engine writes can be checked, and the capture
        // ends before the expectations so gtest's own failure messages still print.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Each bad operand is tried as the source of a union and as the cut of a difference; both
        // must be refused.
        const McResult asSource = run(c.operand, cube, unionFlags).dispatch;
        const McResult asCut = run(cube, c.operand, differenceFlags).dispatch;
        const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(asSource, MC_INVALID_OPERATION);
        EXPECT_EQ(asCut, MC_INVALID_OPERATION);
        EXPECT_EQ(printed, "") << "the engine prints nothing";
    }
}

TEST(Engine, BadDispatchArgumentsAreInvalidValues)
{
    const FlatMesh cube(unitCube());
    const FlatMesh other(translated(unitCube(), {0.5, 0.5, 0.5}));
    // Mirrors mcDispatch's parameters in order, so a case can change one argument and leave the
    // rest valid.
    struct Arguments {
        McFlags flags = unionFlags | adapterBits;
        const void* sourceVertices;
        const std::uint32_t* sourceIndices;
        const std::uint32_t* sourceSizes;
        std::uint32_t sourceVertexCount;
        std::uint32_t sourceFaceCount;
        const void* cutVertices;
        const std::uint32_t* cutIndices;
        const std::uint32_t* cutSizes;
        std::uint32_t cutVertexCount;
        std::uint32_t cutFaceCount;
    };
    // A valid union of two overlapping cubes that every case starts from.
    const Arguments good{unionFlags | adapterBits, cube.coordinates.data(), cube.indices.data(),
                         cube.sizes.data(),        cube.vertexCount(),      cube.faceCount(),
                         other.coordinates.data(), other.indices.data(),    other.sizes.data(),
                         other.vertexCount(),      other.faceCount()};

    // A face that claims four corners, so the sizes no longer match the index array's runs of
    // three.
    FlatMesh quad = cube;
    quad.sizes[5] = 4;
    FlatMesh twoGons = cube;
    twoGons.sizes[0] = 2;
    FlatMesh outOfRange = cube;
    // An index equal to the vertex count, one past the last vertex.
    outOfRange.indices[7] = cube.vertexCount();
    FlatMesh notANumber = cube;
    // Entry 4 is the y coordinate of vertex 1, and entry 23 below is the z coordinate of vertex 7.
    notANumber.coordinates[4] = std::numeric_limits<double>::quiet_NaN();
    FlatMesh infinite = cube;
    infinite.coordinates[23] = -std::numeric_limits<double>::infinity();

    const struct {
        const char* name;
        // A captureless lambda converted to a plain function pointer. It edits one argument of a
        // copy of the good set; the mesh parameter is unused. When it is null, broken supplies a
        // whole operand instead.
        void (*change)(Arguments&, const FlatMesh&);
        const FlatMesh* broken;
    } cases[] = {
        {"null source vertices", [](Arguments& a, const FlatMesh&) { a.sourceVertices = nullptr; }, nullptr},
        {"null source indices", [](Arguments& a, const FlatMesh&) { a.sourceIndices = nullptr; }, nullptr},
        {"null source sizes", [](Arguments& a, const FlatMesh&) { a.sourceSizes = nullptr; }, nullptr},
        {"null cut vertices", [](Arguments& a, const FlatMesh&) { a.cutVertices = nullptr; }, nullptr},
        {"null cut indices", [](Arguments& a, const FlatMesh&) { a.cutIndices = nullptr; }, nullptr},
        {"null cut sizes", [](Arguments& a, const FlatMesh&) { a.cutSizes = nullptr; }, nullptr},
        {"no source vertices", [](Arguments& a, const FlatMesh&) { a.sourceVertexCount = 0; }, nullptr},
        {"no source faces", [](Arguments& a, const FlatMesh&) { a.sourceFaceCount = 0; }, nullptr},
        {"no cut vertices", [](Arguments& a, const FlatMesh&) { a.cutVertexCount = 0; }, nullptr},
        {"no cut faces", [](Arguments& a, const FlatMesh&) { a.cutFaceCount = 0; }, nullptr},
        {"fewer vertices than indexed", [](Arguments& a, const FlatMesh&) { a.cutVertexCount = 7; }, nullptr},
        {"no vertex precision", [](Arguments& a, const FlatMesh&) { a.flags = unionFlags; }, nullptr},
        {"both vertex precisions", [](Arguments& a, const FlatMesh&) { a.flags |= MC_DISPATCH_VERTEX_ARRAY_FLOAT; },
         nullptr},
        {"no filter", [](Arguments& a, const FlatMesh&) { a.flags = adapterBits; }, nullptr},
        {"location alone",
         [](Arguments& a, const FlatMesh&) { a.flags = adapterBits | MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE; },
         nullptr},
        {"unsealed fragments",
         [](Arguments& a, const FlatMesh&) {
             // Fragments must be sealed, so a filter that asks for unsealed ones is refused.
             a.flags =
                 adapterBits | MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_NONE;
         },
         nullptr},
        {"two presets at once", [](Arguments& a, const FlatMesh&) { a.flags |= intersectionFlags; }, nullptr},
        {"undefined location",
         [](Arguments& a, const FlatMesh&) {
             // An undefined location is not one of the accepted locations, even with a valid
             // sealing.
             a.flags = adapterBits | MC_DISPATCH_FILTER_FRAGMENT_LOCATION_UNDEFINED |
                       MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;
         },
         nullptr},
        {"unknown flag", [](Arguments& a, const FlatMesh&) { a.flags |= 1u << 20; }, nullptr},
        {"quadrilateral", nullptr, &quad},
        {"two-gon", nullptr, &twoGons},
        {"index out of range", nullptr, &outOfRange},
        {"NaN coordinate", nullptr, &notANumber},
        {"infinite coordinate", nullptr, &infinite},
    };

    // A single context serves all cases, which also shows that refused dispatches leave it usable.
    McContext context = nullptr;
    ASSERT_EQ(mcCreateContext(&context, 0), MC_NO_ERROR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Arguments> variants;
        if (c.change != nullptr) {
            variants.push_back(good);
            c.change(variants.back(), cube);
        } else {
            // A broken operand is refused as the source and as the cut mesh.
            Arguments asSource = good;
            asSource.sourceVertices = c.broken->coordinates.data();
            asSource.sourceIndices = c.broken->indices.data();
            asSource.sourceSizes = c.broken->sizes.data();
            Arguments asCut = good;
            asCut.cutVertices = c.broken->coordinates.data();
            asCut.cutIndices = c.broken->indices.data();
            asCut.cutSizes = c.broken->sizes.data();
            variants = {asSource, asCut};
        }
        for (const Arguments& a : variants) {
            EXPECT_EQ(mcDispatch(context, a.flags, a.sourceVertices, a.sourceIndices, a.sourceSizes,
                                 a.sourceVertexCount, a.sourceFaceCount, a.cutVertices, a.cutIndices, a.cutSizes,
                                 a.cutVertexCount, a.cutFaceCount),
                      MC_INVALID_VALUE);
            // Set to 99 so the check sees the engine actually write 0: a refused dispatch leaves
            // no fragments behind.
            std::uint32_t count = 99;
            EXPECT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, nullptr, &count),
                      MC_NO_ERROR);
            EXPECT_EQ(count, 0u);
        }
    }
    // The same context still works with good arguments.
    EXPECT_EQ(mcDispatch(context, good.flags, good.sourceVertices, good.sourceIndices, good.sourceSizes,
                         good.sourceVertexCount, good.sourceFaceCount, good.cutVertices, good.cutIndices, good.cutSizes,
                         good.cutVertexCount, good.cutFaceCount),
              MC_NO_ERROR);
    // The good dispatch after all the refusals still yields the one union fragment.
    EXPECT_EQ(readFragments(context).size(), 1u);
    EXPECT_EQ(mcDispatch(nullptr, good.flags, good.sourceVertices, good.sourceIndices, good.sourceSizes,
                         good.sourceVertexCount, good.sourceFaceCount, good.cutVertices, good.cutIndices, good.cutSizes,
                         good.cutVertexCount, good.cutFaceCount),
              MC_INVALID_VALUE);
    EXPECT_EQ(mcReleaseContext(context), MC_NO_ERROR);
}

TEST(Engine, BadQueriesAreInvalidValues)
{
    const FlatMesh a(unitCube());
    const FlatMesh b(translated(unitCube(), {0.5, 0.5, 0.5}));
    McContext context = nullptr;
    McContext other = nullptr;
    ASSERT_EQ(mcCreateContext(&context, 0), MC_NO_ERROR);
    ASSERT_EQ(mcCreateContext(&other, 0), MC_NO_ERROR);
    // Each context gets its own dispatch, so foreign is a real handle that belongs only to other.
    ASSERT_EQ(dispatch(context, unionFlags | adapterBits, a, b), MC_NO_ERROR);
    ASSERT_EQ(dispatch(other, unionFlags | adapterBits, a, b), MC_NO_ERROR);
    McConnectedComponent fragment = nullptr;
    McConnectedComponent foreign = nullptr;
    // Asks for exactly one handle; the union of these cubes has one fragment.
    ASSERT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 1, &fragment, nullptr),
              MC_NO_ERROR);
    ASSERT_EQ(mcGetConnectedComponents(other, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 1, &foreign, nullptr), MC_NO_ERROR);

    std::uint32_t count = 0;
    McConnectedComponent handles[2] = {};
    EXPECT_EQ(mcCreateContext(nullptr, 0), MC_INVALID_VALUE);
    EXPECT_EQ(mcGetConnectedComponents(nullptr, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, nullptr, &count),
              MC_INVALID_VALUE);
    // Neither a buffer nor a count pointer means there is nowhere to put a result.
    EXPECT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, nullptr, nullptr),
              MC_INVALID_VALUE);
    // Two handles requested when one exists, then zero handles with a buffer; both are refused.
    EXPECT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 2, handles, nullptr),
              MC_INVALID_VALUE);
    EXPECT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, handles, nullptr),
              MC_INVALID_VALUE);
    // Seams are refused, while fragment and all queries succeed elsewhere in this file.
    EXPECT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_SEAM, 0, nullptr, &count),
              MC_INVALID_VALUE);

    McSize bytes = 0;
    // Room for 64 vertices. The assertions below need the fragment to have more than one vertex,
    // so bytes - 24 is a real short buffer, and to fit in the array.
    double coordinates[3 * 64] = {};
    EXPECT_EQ(
        mcGetConnectedComponentData(context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, 0, nullptr, &bytes),
        MC_NO_ERROR);
    ASSERT_GT(bytes, 24u);
    ASSERT_LE(bytes, sizeof coordinates);
    const struct {
        const char* name;
        McContext context;
        McConnectedComponent component;
        McFlags selector;
        McSize bytes;
        void* memory;
        McSize* numBytes;
    } cases[] = {
        {"null context", nullptr, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, bytes, coordinates, nullptr},
        {"null component", context, nullptr, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, bytes, coordinates, nullptr},
        {"another context's component", context, foreign, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, bytes, coordinates,
         nullptr},
        {"unknown selector", context, fragment, 1u << 3, 0, nullptr, &bytes},
        {"neither buffer nor size", context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, 0, nullptr, nullptr},
        {"short buffer", context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, bytes - 24, coordinates,
         nullptr},
        {"long buffer", context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, bytes + 8, coordinates, nullptr},
        {"location in 8 bytes", context, fragment, MC_CONNECTED_COMPONENT_DATA_FRAGMENT_LOCATION, 8, coordinates,
         nullptr},
    };
    // Each case breaks one argument: a missing or foreign handle, an unknown selector, a buffer
    // one vertex short or one double long, or a location read with 8 bytes instead of 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mcGetConnectedComponentData(c.context, c.component, c.selector, c.bytes, c.memory, c.numBytes),
                  MC_INVALID_VALUE);
    }
    // A new dispatch on the context invalidates the handles of the last one.
    ASSERT_EQ(dispatch(context, differenceFlags | adapterBits, a, b), MC_NO_ERROR);
    // fragment now refers to the previous dispatch's result, so reading through it must fail
    // rather than return stale or new data.
    EXPECT_EQ(
        mcGetConnectedComponentData(context, fragment, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, 0, nullptr, &bytes),
        MC_INVALID_VALUE);
    EXPECT_EQ(mcReleaseContext(nullptr), MC_INVALID_VALUE);
    EXPECT_EQ(mcReleaseContext(context), MC_NO_ERROR);
    EXPECT_EQ(mcReleaseContext(other), MC_NO_ERROR);
}

TEST(Engine, ReleaseAfterFailedDispatch)
{
    McContext context = nullptr;
    ASSERT_EQ(mcCreateContext(&context, 0), MC_NO_ERROR);
    const FlatMesh good(unitCube());
    // Succeeds first, so there are fragments the failing dispatch must clear.
    ASSERT_EQ(dispatch(context, unionFlags | adapterBits, good, FlatMesh(icosphere(1, 0.7))), MC_NO_ERROR);
    EXPECT_EQ(dispatch(context, unionFlags | adapterBits, good, FlatMesh(openBox())), MC_INVALID_OPERATION);
    std::uint32_t count = 99;
    // Counting over all component types with a count pre-set to 99 proves the context was emptied,
    // not merely left with no fragments.
    EXPECT_EQ(mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_ALL, 0, nullptr, &count), MC_NO_ERROR);
    EXPECT_EQ(count, 0u) << "a failed dispatch leaves no fragments of the one before";
    EXPECT_EQ(mcReleaseContext(context), MC_NO_ERROR);
}

TEST(Engine, ContextsWorkOnSeveralThreadsAtOnce)
{
    const PrintMesh a = icosphere(3, 1.0);
    const PrintMesh b = icosphere(3, 1.0, {0.6, 0.2, 0.0});
    // A single-threaded reference result to compare each thread's result against.
    const Outcome alone = run(a, b, unionFlags);
    ASSERT_EQ(alone.fragments.size(), 1u);
    // Each thread writes only its own element and reads the shared operands, which nothing
    // modifies.
    std::vector<Outcome> outcomes(4);
    std::vector<std::thread> threads;
    for (Outcome& outcome : outcomes)
        threads.emplace_back([&] { outcome = run(a, b, unionFlags); });
    // All threads are joined before any outcome is read.
    for (std::thread& thread : threads)
        thread.join();
    for (const Outcome& outcome : outcomes) {
        ASSERT_EQ(outcome.fragments.size(), 1u);
        // Byte for byte: the numbering does not follow where the corefinement's data lies.
        EXPECT_EQ(outcome.fragments[0].mesh, alone.fragments[0].mesh);
    }
}

// A child process whose address space runs out during the dispatch gets
// MC_OUT_OF_MEMORY back instead of dying. The child is bounded by an alarm.
TEST(Engine, AllocationFailureIsOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    // Skipped because the limit below would stop the sanitizer's own reservations, not the
    // Boolean.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    // Large enough that the Boolean needs far more than the room left below the limit,
    // free space in the arenas of earlier tests' threads included.
    const FlatMesh a(icosphere(7, 1.0));
    const FlatMesh b(icosphere(7, 1.0, {0.5, 0.2, 0.1}));
    // The limit and the possible allocation failure stay in the forked child, so the test process
    // keeps its own address space.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // If the dispatch hangs, SIGALRM ends the child after 60 seconds, and the parent reports
        // the signal instead of waiting forever.
        alarm(60);
        McContext context = nullptr;
        // The context is created before the limit is set, so the limit can only hit the dispatch.
        // Exit code 3 marks a creation failure.
        if (mcCreateContext(&context, 0) != MC_NO_ERROR)
            _exit(3);
        // Room for the data mapped now and 16 MiB more; the Boolean needs far more. The
        // data limit also covers the heaps of finished threads' arenas, which grow
        // inside address space reserved long ago.
        std::ifstream status("/proc/self/status");
        std::string line;
        std::size_t dataKiB = 0;
        while (std::getline(status, line)) {
            if (line.rfind("VmData:", 0) == 0)
                dataKiB = std::stoul(line.substr(7));
        }
        // The soft limit is the current data size plus 16 MiB, in bytes; the hard limit stays
        // unlimited. Example: VmData 100000 KiB gives (100000 + 16384) times 1024 = 119177216
        // bytes.
        const rlimit limit{(dataKiB + 16 * 1024) * 1024, RLIM_INFINITY};
        // Exit code 4 means the limit could not be read or set, so the run would not test
        // anything.
        if (dataKiB == 0 || setrlimit(RLIMIT_DATA, &limit) != 0)
            _exit(4);
        const McResult result = dispatch(context, unionFlags | adapterBits, a, b);
        mcReleaseContext(context);
        // _exit ends the child without running the copied process's exit handlers or flushing its
        // buffers. Code 0 means out of memory as required, 1 means the union fit anyway, and 2
        // means any other result.
        _exit(result == MC_OUT_OF_MEMORY ? 0 : result == MC_NO_ERROR ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal, including the alarm, fails here with the signal number.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
