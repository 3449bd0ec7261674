// The analysis on small meshes with known answers, on touching and crossing shells, under
// a test budget, on hostile input, and against a literal slow rendering of its rules.
#include "geometry/analyze_source.h"

#include "reference_analysis.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace ZedirOruveved;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

MeshAnalysisOptions optionsWith(bool disableBoxIndex, std::uint64_t budget = defaultMaximumIntersectionTests,
                                bool collectIssues = true)
{
    MeshAnalysisOptions options;
    options.collectIssues = collectIssues;
    options.maximumIntersectionTests = budget;
    options.disableBoxIndex = disableBoxIndex;
    return options;
}

// Equal in every field, where a NaN volume equals a NaN volume.
bool sameResult(MeshAnalysisResult a, MeshAnalysisResult b)
{
    for (MeshAnalysisResult* r : {&a, &b})
        if (std::isnan(r->signedVolume))
            r->signedVolume = r->volume = 0;
    return a == b;
}

// Analyses in both candidate modes, checks that they agree exactly, and returns one.
MeshAnalysisResult analyzeBoth(const PrintMesh& mesh, std::uint64_t budget = defaultMaximumIntersectionTests)
{
    const MeshAnalysisResult indexed = analyzeSource(mesh, optionsWith(false, budget));
    const MeshAnalysisResult swept = analyzeSource(mesh, optionsWith(true, budget));
    EXPECT_TRUE(sameResult(indexed, swept));
    return indexed;
}

// Invariants that hold for every result, whatever the mesh.
void expectConsistent(const MeshAnalysisResult& result, const MeshAnalysisOptions& options)
{
    EXPECT_EQ(result.verticesFinite, result.nonFiniteVertices == 0);
    EXPECT_EQ(result.indicesValid, result.invalidTriangles == 0);
    if (std::isnan(result.signedVolume))
        EXPECT_TRUE(std::isnan(result.volume));
    else
        EXPECT_EQ(result.volume, std::fabs(result.signedVolume));
    EXPECT_LE(result.selfIntersections, result.intersectionTests);
    if (result.resourceLimitExceeded) {
        EXPECT_EQ(result.intersectionCandidates, options.maximumIntersectionTests + 1);
        EXPECT_EQ(result.intersectionTests, options.maximumIntersectionTests);
    } else {
        EXPECT_EQ(result.intersectionCandidates, result.intersectionTests);
    }
    if (!result.indicesValid) {
        EXPECT_EQ(result.intersectionCandidates, 0u);
    }
    if (!options.collectIssues) {
        EXPECT_TRUE(result.issues.empty());
        return;
    }
    auto count = [&](MeshIssueKind kind) {
        return static_cast<std::uint64_t>(std::count_if(result.issues.begin(), result.issues.end(),
                                                        [kind](const MeshIssue& issue) { return issue.kind == kind; }));
    };
    EXPECT_EQ(count(MeshIssueKind::NonFiniteVertex), result.nonFiniteVertices);
    EXPECT_EQ(count(MeshIssueKind::InvalidIndex), result.invalidTriangles);
    EXPECT_EQ(count(MeshIssueKind::DegenerateTriangle), result.degenerateTriangles);
    EXPECT_EQ(count(MeshIssueKind::DuplicateTriangle), result.duplicateTriangles);
    EXPECT_EQ(count(MeshIssueKind::BoundaryEdge), result.boundaryEdges);
    EXPECT_EQ(count(MeshIssueKind::NonManifoldEdge), result.nonManifoldEdges);
    EXPECT_EQ(count(MeshIssueKind::NonManifoldVertex), result.nonManifoldVertices);
    EXPECT_EQ(count(MeshIssueKind::SelfIntersection), result.selfIntersections);
}

// Two tetrahedra touching only at the origin: the second is the first mirrored through
// the origin (rewound to stay outward), its copy of the origin replaced by vertex 0.
PrintMesh tetrahedraSharingAVertex()
{
    const PrintMesh tetrahedron = TestMeshes::tetrahedron();
    PrintMesh mesh = TestMeshes::combined(tetrahedron, TestMeshes::reversed(TestMeshes::scaled(tetrahedron, -1)));
    for (Triangle& t : mesh.triangles)
        for (std::uint32_t& corner : t)
            if (corner == 4)
                corner = 0;
    return mesh;
}

PrintMesh withTriangle(PrintMesh mesh, Triangle triangle)
{
    mesh.triangles.push_back(triangle);
    return mesh;
}

const PrintMesh singleTriangle{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};

struct Expected {
    std::uint64_t nonFinite = 0, invalid = 0, degenerate = 0, duplicate = 0, boundary = 0, nonManifoldEdges = 0,
                  nonManifoldVertices = 0, selfIntersections = 0, components = 0;
    bool orientationConsistent = true;
};

struct MeshCase {
    const char* name;
    PrintMesh mesh;
    Expected expected;
};

std::vector<MeshCase> smallMeshCases()
{
    PrintMesh oneFaceReversed = TestMeshes::tetrahedron();
    std::swap(oneFaceReversed.triangles[0][1], oneFaceReversed.triangles[0][2]);
    PrintMesh eightVertices;
    for (int i = 0; i < 8; ++i)
        eightVertices.vertices.push_back({double(i), double(i * i), 1});
    eightVertices.vertices[4] = {notANumber, notANumber, notANumber}; // never read: the repeated index decides
    const double justAbove = std::nextafter(1e-12, 1.0);
    PrintMesh withIsolatedVertex = TestMeshes::tetrahedron();
    withIsolatedVertex.vertices.push_back({5, 5, 5});
    PrintMesh nonFinite = singleTriangle;
    nonFinite.vertices.push_back({notANumber, 0, 0});
    nonFinite.vertices.push_back({0, infinity, 0});
    nonFinite.vertices.push_back({0, 0, -infinity});

    return {
        {"single triangle", singleTriangle, {.boundary = 3, .components = 1}},
        {"tetrahedron", TestMeshes::tetrahedron(), {.components = 1}},
        {"reversed face", oneFaceReversed, {.components = 1, .orientationConsistent = false}},
        {"tetrahedra sharing a vertex", tetrahedraSharingAVertex(), {.nonManifoldVertices = 1, .components = 2}},
        {"three triangles on one edge",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}},
         {.boundary = 6, .nonManifoldEdges = 1, .components = 3}},
        {"duplicate with opposite winding", withTriangle(singleTriangle, {2, 1, 0}), {.duplicate = 1, .components = 1}},
        {"repeated index", withTriangle(eightVertices, {4, 4, 7}), {.nonFinite = 1, .degenerate = 1, .components = 1}},
        {"area at the threshold",
         {{{0, 0, 0}, {1e-12, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}},
         {.degenerate = 1, .components = 1}},
        {"area just above the threshold",
         {{{0, 0, 0}, {justAbove, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}},
         {.boundary = 3, .components = 1}},
        {"index equal to the vertex count", {singleTriangle.vertices, {{0, 1, 3}}}, {.invalid = 1, .components = 1}},
        {"closed mesh with an invalid and a degenerate triangle",
         withTriangle(withTriangle(TestMeshes::tetrahedron(), {0, 1, 9}), {2, 2, 3}),
         {.invalid = 1, .degenerate = 1, .components = 3}},
        {"isolated vertex", withIsolatedVertex, {.components = 1}},
        {"NaN and both infinities", nonFinite, {.nonFinite = 3, .boundary = 3, .components = 1}},
        {"all triangles identical",
         {singleTriangle.vertices, std::vector<Triangle>(50, Triangle{0, 1, 2})},
         {.duplicate = 49, .nonManifoldEdges = 3, .components = 50}},
    };
}

} // namespace

TEST(Analysis, SmallMeshesHaveTheirCountsAndFlags)
{
    for (const MeshCase& c : smallMeshCases()) {
        SCOPED_TRACE(c.name);
        const MeshAnalysisResult result = analyzeBoth(c.mesh);
        expectConsistent(result, optionsWith(false));
        const Expected& e = c.expected;
        EXPECT_EQ(result.vertexCount, c.mesh.vertices.size());
        EXPECT_EQ(result.triangleCount, c.mesh.triangles.size());
        EXPECT_EQ(result.nonFiniteVertices, e.nonFinite);
        EXPECT_EQ(result.invalidTriangles, e.invalid);
        EXPECT_EQ(result.degenerateTriangles, e.degenerate);
        EXPECT_EQ(result.duplicateTriangles, e.duplicate);
        EXPECT_EQ(result.boundaryEdges, e.boundary);
        EXPECT_EQ(result.nonManifoldEdges, e.nonManifoldEdges);
        EXPECT_EQ(result.nonManifoldVertices, e.nonManifoldVertices);
        EXPECT_EQ(result.selfIntersections, e.selfIntersections);
        EXPECT_EQ(result.components, e.components);
        EXPECT_EQ(result.orientationConsistent, e.orientationConsistent);
        EXPECT_FALSE(result.resourceLimitExceeded);
        // With issues off, everything but the list is the same.
        MeshAnalysisResult quiet = analyzeSource(c.mesh, optionsWith(false, defaultMaximumIntersectionTests, false));
        EXPECT_TRUE(quiet.issues.empty());
        quiet.issues = result.issues;
        EXPECT_EQ(quiet, result);
    }
}

TEST(Analysis, EmptyMeshGivesTheDefaultResult)
{
    EXPECT_EQ(analyzeBoth(PrintMesh{}), MeshAnalysisResult{});
}

TEST(Analysis, SingleTriangleListsItsEdgesInKeyOrder)
{
    const MeshAnalysisResult result = analyzeBoth({singleTriangle.vertices, {{2, 0, 1}}});
    const std::vector<MeshIssue> expected = {
        {MeshIssueKind::BoundaryEdge, 0, 1}, {MeshIssueKind::BoundaryEdge, 0, 2}, {MeshIssueKind::BoundaryEdge, 1, 2}};
    EXPECT_EQ(result.issues, expected);
}

// One finding of nearly every kind: the list runs phase by phase, triangle issues in
// triangle order with a duplicate before its degeneracy, edge issues interleaved in key
// order. The invalid index keeps the search from running.
TEST(Analysis, IssuesComeInPhaseOrder)
{
    const PrintMesh mesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {notANumber, 0, 0}, {0, 0, 1}, {1, 1, 1}},
                         {{0, 1, 2}, {0, 1, 9}, {2, 1, 0}, {0, 0, 4}, {0, 2, 1}, {4, 0, 0}, {0, 4, 5}}};
    const MeshAnalysisResult result = analyzeBoth(mesh);
    using K = MeshIssueKind;
    const std::vector<MeshIssue> expected = {
        {K::NonFiniteVertex, 3, 0},    {K::InvalidIndex, 1, 0},      {K::DuplicateTriangle, 0, 2},
        {K::DegenerateTriangle, 3, 0}, {K::DuplicateTriangle, 0, 4}, {K::DuplicateTriangle, 3, 5},
        {K::DegenerateTriangle, 5, 0}, {K::NonManifoldEdge, 0, 1},   {K::NonManifoldEdge, 0, 2},
        {K::BoundaryEdge, 0, 4},       {K::BoundaryEdge, 0, 5},      {K::NonManifoldEdge, 1, 2},
        {K::BoundaryEdge, 4, 5},       {K::NonManifoldVertex, 0, 0},
    };
    EXPECT_EQ(result.issues, expected);
    EXPECT_EQ(result.components, 7u);
    EXPECT_TRUE(result.orientationConsistent);
    EXPECT_EQ(result.bounds, (MeshBounds{{0, 0, 0}, {1, 1, 1}, true}));
}

TEST(Analysis, BoundsTakeFiniteVerticesOnly)
{
    constexpr double largest = std::numeric_limits<double>::max();
    const PrintMesh mesh{{{notANumber, 5, 5}, {-largest, 2, -1}, {3, largest, 0}, {1, -7, infinity}}, {}};
    const MeshAnalysisResult result = analyzeBoth(mesh);
    EXPECT_EQ(result.nonFiniteVertices, 2u);
    EXPECT_EQ(result.bounds, (MeshBounds{{-largest, 2, -1}, {3, largest, 0}, true}));

    const MeshAnalysisResult none = analyzeBoth({{{notANumber, 0, 0}, {0, -infinity, 0}}, {{0, 1, 1}}});
    EXPECT_FALSE(none.bounds.valid);
    EXPECT_EQ(none.bounds, MeshBounds{});
}

TEST(Analysis, UnitCubeVolumeFollowsWinding)
{
    const MeshAnalysisResult outward = analyzeBoth(TestMeshes::unitCube());
    EXPECT_NEAR(outward.signedVolume, 1.0, 1e-15);
    const MeshAnalysisResult inward = analyzeBoth(TestMeshes::reversed(TestMeshes::unitCube()));
    EXPECT_NEAR(inward.signedVolume, -1.0, 1e-15);
    EXPECT_EQ(inward.volume, -inward.signedVolume);
    EXPECT_TRUE(inward.orientationConsistent);
}

// A triangle on a non-finite vertex is registered like any other and poisons the volume.
TEST(Analysis, NonFiniteVertexMakesTheVolumeNonFinite)
{
    PrintMesh mesh = TestMeshes::tetrahedron();
    mesh.vertices[3].z = infinity;
    const MeshAnalysisResult result = analyzeBoth(mesh);
    EXPECT_EQ(result.degenerateTriangles, 0u);
    EXPECT_EQ(result.boundaryEdges, 0u);
    EXPECT_FALSE(std::isfinite(result.signedVolume));
    EXPECT_FALSE(std::isfinite(result.volume));
}

TEST(Analysis, ClosedShellsHaveNoSelfIntersection)
{
    const PrintMesh meshes[] = {TestMeshes::unitCube(), TestMeshes::icosphere(3),
                                TestMeshes::cylinder(40, 1.0, 0.0, 3.0),
                                TestMeshes::scaled(TestMeshes::icosphere(2), 1e-3)};
    for (const PrintMesh& mesh : meshes) {
        const MeshAnalysisResult result = analyzeBoth(mesh);
        EXPECT_EQ(result.selfIntersections, 0u);
        EXPECT_GT(result.intersectionTests, 0u);
        EXPECT_EQ(result.components, 1u);
        EXPECT_EQ(result.nonManifoldVertices, 0u);
        EXPECT_TRUE(result.orientationConsistent);
    }
}

// Float-rounded UV spheres of print size, as a binary STL file holds them. Around a
// vertex, triangles that share only that corner meet at small angles; rounding used to
// put an edge ending at the shared corner just inside the bands of the other triangle,
// and the clean sphere was refused as self-intersecting (9 pairs at 30 x 60).
TEST(Analysis, FloatRoundedUvSpheresHaveNoSelfIntersections)
{
    const struct {
        int stacks, slices;
        double radius;
    } spheres[] = {{30, 60, 50}, {16, 32, 50},  {20, 40, 50},  {24, 48, 50}, {40, 80, 50},
                   {45, 90, 50}, {60, 120, 50}, {30, 60, 100}, {30, 60, 1}};
    for (const auto& sphere : spheres) {
        SCOPED_TRACE(testing::Message() << sphere.stacks << " x " << sphere.slices << ", radius " << sphere.radius);
        const PrintMesh mesh =
            TestMeshes::floatRounded(TestMeshes::uvSphere(sphere.stacks, sphere.slices, sphere.radius));
        const MeshAnalysisResult result = analyzeBoth(mesh);
        EXPECT_EQ(result.selfIntersections, 0u);
        EXPECT_GT(result.intersectionTests, 0u);
        EXPECT_TRUE(result.orientationConsistent);
        EXPECT_GT(result.signedVolume, 0.0);
    }
}

// The triangle that comes first in the sweep (smaller box min.x) is `first`, whatever
// the triangle numbers say.
TEST(Analysis, CrossingPairNamesTheSweepFirstTriangleFirst)
{
    const PrintMesh mesh{{{1, -1, 0}, {3, -1, 0}, {1, 1, 0}, {0, 0, -1}, {1.5, 0, 1}, {1.5, 0, -1}},
                         {{0, 1, 2}, {3, 4, 5}}};
    const MeshAnalysisResult result = analyzeBoth(mesh);
    EXPECT_EQ(result.issues, (std::vector<MeshIssue>{{MeshIssueKind::BoundaryEdge, 0, 1},
                                                     {MeshIssueKind::BoundaryEdge, 0, 2},
                                                     {MeshIssueKind::BoundaryEdge, 1, 2},
                                                     {MeshIssueKind::BoundaryEdge, 3, 4},
                                                     {MeshIssueKind::BoundaryEdge, 3, 5},
                                                     {MeshIssueKind::BoundaryEdge, 4, 5},
                                                     {MeshIssueKind::SelfIntersection, 1, 0}}));
}

TEST(Analysis, InterpenetratingShellsReportCrossingsInSweepOrder)
{
    const PrintMesh mesh =
        TestMeshes::combined(TestMeshes::icosphere(2), TestMeshes::icosphere(2, 1.0, {0.7, 0.3, 0.1}));
    const MeshAnalysisResult result = analyzeBoth(mesh);
    ASSERT_GT(result.selfIntersections, 0u);
    auto minimumX = [&](std::uint64_t triangle) {
        const Triangle& t = mesh.triangles[triangle];
        return std::min({mesh.vertices[t[0]].x, mesh.vertices[t[1]].x, mesh.vertices[t[2]].x});
    };
    auto before = [&](std::uint64_t a, std::uint64_t b) {
        return minimumX(a) < minimumX(b) || (minimumX(a) == minimumX(b) && a < b);
    };
    const MeshIssue* previous = nullptr;
    for (const MeshIssue& issue : result.issues) {
        if (issue.kind != MeshIssueKind::SelfIntersection)
            continue;
        EXPECT_TRUE(before(issue.first, issue.second)) << issue.first << " " << issue.second;
        if (previous != nullptr) {
            // Ascending (position of first, position of second).
            const bool sameFirst = previous->first == issue.first;
            EXPECT_TRUE(sameFirst ? before(previous->second, issue.second) : before(previous->first, issue.first));
        }
        previous = &issue;
    }
    EXPECT_EQ(result, TestReference::referenceAnalysis(mesh, optionsWith(true)));
}

// Contact at a vertex, at a point on a face, and along a line (coplanar faces meeting at an
// edge) is never a crossing; a gap above 1e-9 keeps pairs out of every count.
TEST(Analysis, TouchingShellsDoNotIntersect)
{
    const PrintMesh cube = TestMeshes::unitCube();
    const PrintMesh tetrahedronOnTop{{{0.25, 0.6, 1}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}},
                                     {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}};
    const struct {
        const char* name;
        PrintMesh mesh;
    } cases[] = {
        {"shared vertex", tetrahedraSharingAVertex()},
        {"vertex on a face", TestMeshes::combined(cube, tetrahedronOnTop)},
        {"edge contact", TestMeshes::combined(cube, TestMeshes::box({1, 1, 0}, {2, 2, 1}))},
        {"corner contact", TestMeshes::combined(cube, TestMeshes::box({1, 1, 1}, {2, 2, 2}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshAnalysisResult result = analyzeBoth(c.mesh);
        EXPECT_GT(result.intersectionTests, 0u);
        EXPECT_EQ(result.selfIntersections, 0u);
    }

    const MeshAnalysisResult alone = analyzeBoth(cube);
    const MeshAnalysisResult apart =
        analyzeBoth(TestMeshes::combined(cube, TestMeshes::box({1 + 1e-8, 0, 0}, {2, 1, 1})));
    EXPECT_EQ(apart.intersectionCandidates, 2 * alone.intersectionCandidates);
    const MeshAnalysisResult within =
        analyzeBoth(TestMeshes::combined(cube, TestMeshes::box({1 + 1e-10, 0, 0}, {2, 1, 1})));
    EXPECT_GT(within.intersectionCandidates, apart.intersectionCandidates);
}

// Shells that cross where every end of the crossing lies on an edge of both triangles:
// grid-aligned cubes offset by half their size, a fan-split top pushed through a fan-split
// bottom, mirror-image spheres. No edge passes through an interior there. Beside them,
// touching on the same grids stays clean.
TEST(Analysis, CrossingsEndingOnEdgesAreFound)
{
    const PrintMesh sphere = TestMeshes::icosphere(2, 10.0);
    const struct {
        const char* name;
        PrintMesh mesh;
        bool crosses;
    } cases[] = {
        {"cubes offset by half their size",
         TestMeshes::combined(TestMeshes::box({0, 0, 0}, {10, 10, 10}), TestMeshes::box({5, 5, 5}, {15, 15, 15})),
         true},
        {"top pushed through the bottom", TestMeshes::dentedBox({0, 0, 0}, {10, 10, 10}, 0.5), true},
        {"mirror-image spheres 8 apart", TestMeshes::combined(sphere, TestMeshes::translated(sphere, {8, 0, 0})), true},
        {"top resting on the bottom", TestMeshes::dentedBox({0, 0, 0}, {10, 10, 10}, 0.0), false},
        {"mirror-image spheres touching at a vertex",
         TestMeshes::combined(sphere, TestMeshes::translated(sphere, {20, 0, 0})), false},
        {"cubes meeting at a corner",
         TestMeshes::combined(TestMeshes::box({0, 0, 0}, {10, 10, 10}), TestMeshes::box({10, 10, 10}, {20, 20, 20})),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshAnalysisResult result = analyzeBoth(c.mesh);
        EXPECT_GT(result.intersectionTests, 0u);
        EXPECT_EQ(result.selfIntersections > 0, c.crosses);
        EXPECT_EQ(result, TestReference::referenceAnalysis(c.mesh, optionsWith(true)));
        // Float-rounded, as a binary STL keeps them, the answers stay.
        EXPECT_EQ(analyzeBoth(TestMeshes::floatRounded(c.mesh)).selfIntersections > 0, c.crosses);
    }
}

TEST(Analysis, InvalidIndexSkipsTheSearch)
{
    PrintMesh mesh = TestMeshes::combined(TestMeshes::unitCube(), TestMeshes::box({0.5, 0.5, 0.5}, {2, 2, 2}));
    ASSERT_GT(analyzeBoth(mesh).selfIntersections, 0u);
    mesh.triangles.push_back({0, 1, static_cast<std::uint32_t>(mesh.vertices.size())});
    const MeshAnalysisResult result = analyzeBoth(mesh);
    EXPECT_EQ(result.selfIntersections, 0u);
    EXPECT_EQ(result.intersectionCandidates, 0u);
    EXPECT_EQ(result.intersectionTests, 0u);
    EXPECT_FALSE(result.resourceLimitExceeded);
}

// The budget counts pairs that reach the exact test: exactly enough completes the
// search, one less stops it at the last pair; what was found before the stop stays.
TEST(Analysis, BudgetStopsTheSearchAtThePairThatExceedsIt)
{
    const PrintMesh mesh = TestMeshes::combined(TestMeshes::unitCube(), TestMeshes::box({0.5, 0.3, 0.2}, {2, 2, 2}));
    const MeshAnalysisResult full = analyzeBoth(mesh);
    const std::uint64_t candidates = full.intersectionCandidates;
    ASSERT_GT(full.selfIntersections, 1u);

    const MeshAnalysisResult enough = analyzeBoth(mesh, candidates);
    EXPECT_EQ(enough, full);
    EXPECT_FALSE(enough.resourceLimitExceeded);

    for (std::uint64_t budget = 0; budget < candidates; ++budget) {
        SCOPED_TRACE(budget);
        const MeshAnalysisResult limited = analyzeBoth(mesh, budget);
        expectConsistent(limited, optionsWith(false, budget));
        EXPECT_TRUE(limited.resourceLimitExceeded);
        EXPECT_EQ(limited.intersectionCandidates, budget + 1);
        EXPECT_EQ(limited.intersectionTests, budget);
        // Everything before the search, and the crossings found so far, are complete.
        EXPECT_EQ(limited.components, full.components);
        EXPECT_EQ(limited.volume, full.volume);
        ASSERT_LE(limited.issues.size(), full.issues.size());
        EXPECT_TRUE(std::equal(limited.issues.begin(), limited.issues.end(), full.issues.begin()));
        if (budget == 0) {
            EXPECT_EQ(limited.selfIntersections, 0u);
        }
    }
}

// On a mesh of many thousand triangles the search runs in stretches; wherever the budget
// runs out, both modes stop at the same pair with the same findings.
TEST(Analysis, BudgetStopsAtTheSamePairOnLargeMeshes)
{
    const PrintMesh mesh =
        TestMeshes::combined(TestMeshes::icosphere(4), TestMeshes::icosphere(4, 1.0, {0.5, 0.2, 0.1}));
    const MeshAnalysisResult full = analyzeBoth(mesh);
    ASSERT_GT(full.selfIntersections, 10u);
    const std::uint64_t candidates = full.intersectionCandidates;
    for (const std::uint64_t budget :
         {std::uint64_t{0}, candidates / 3, candidates / 2 + 7, candidates - 1, candidates}) {
        SCOPED_TRACE(budget);
        const MeshAnalysisResult limited = analyzeBoth(mesh, budget);
        EXPECT_EQ(limited.resourceLimitExceeded, budget < candidates);
        ASSERT_LE(limited.issues.size(), full.issues.size());
        EXPECT_TRUE(std::equal(limited.issues.begin(), limited.issues.end(), full.issues.begin()));
    }
}

TEST(Analysis, MetricsAddUpOverRuns)
{
    const PrintMesh mesh = TestMeshes::icosphere(3);
    MeshAnalysisMetrics metrics;
    MeshAnalysisOptions options = optionsWith(false);
    options.metrics = &metrics;
    const MeshAnalysisResult first = analyzeSource(mesh, options);
    EXPECT_EQ(metrics.exactTests, first.intersectionTests);
    const MeshAnalysisMetrics afterFirst = metrics;
    options.disableBoxIndex = true;
    const MeshAnalysisResult second = analyzeSource(mesh, options);
    EXPECT_EQ(metrics.exactTests, first.intersectionTests + second.intersectionTests);
    EXPECT_GE(metrics.intersectionMicroseconds, afterFirst.intersectionMicroseconds);
    EXPECT_GE(metrics.intersectionMicroseconds, metrics.exactTestMicroseconds);
    EXPECT_EQ(first, analyzeSource(mesh, optionsWith(false)));

    // A skipped search adds no test and no test time.
    const MeshAnalysisMetrics beforeSkipped = metrics;
    analyzeSource(withTriangle(mesh, {0, 1, 100000}), options);
    EXPECT_EQ(metrics.exactTests, beforeSkipped.exactTests);
    EXPECT_EQ(metrics.exactTestMicroseconds, beforeSkipped.exactTestMicroseconds);
}

// Broken meshes of every sort get a complete, self-consistent result in both modes and
// never read out of bounds (the sanitizer build watches the latter).
TEST(Analysis, HostileMeshesGetCompleteResults)
{
    PrintMesh allNan = TestMeshes::icosphere(2);
    for (Point& p : allNan.vertices)
        p = {notANumber, notANumber, notANumber};
    PrintMesh someNan = TestMeshes::icosphere(2);
    for (std::size_t i = 0; i < someNan.vertices.size(); i += 3)
        someNan.vertices[i].y = notANumber;
    PrintMesh pastTheEnd = TestMeshes::icosphere(1);
    for (std::size_t j = 0; j < pastTheEnd.triangles.size(); j += 2)
        pastTheEnd.triangles[j][j % 3] = std::numeric_limits<std::uint32_t>::max() - static_cast<std::uint32_t>(j);
    PrintMesh infinite = TestMeshes::icosphere(1);
    infinite.vertices[0] = {infinity, -infinity, infinity};
    PrintMesh identicalFans{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}};
    for (int i = 0; i < 40; ++i)
        identicalFans.triangles.push_back({static_cast<std::uint32_t>(i % 3), static_cast<std::uint32_t>((i + 1) % 3),
                                           static_cast<std::uint32_t>((i + i / 3) % 3)});
    const PrintMesh noTriangles{{{1, 2, 3}, {notANumber, 0, 0}}, {}};
    const PrintMesh noVertices{{}, {{0, 1, 2}, {0, 0, 0}}};

    const struct {
        const char* name;
        const PrintMesh& mesh;
        bool crossingFree;
    } cases[] = {{"all NaN", allNan, true},
                 {"some NaN", someNan, true},
                 {"indices past the end", pastTheEnd, true},
                 {"infinite", infinite, false},
                 {"identical", identicalFans, true},
                 {"no triangles", noTriangles, true},
                 {"no vertices", noVertices, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool sweep : {false, true}) {
            const MeshAnalysisOptions options = optionsWith(sweep);
            const MeshAnalysisResult result = analyzeSource(c.mesh, options);
            expectConsistent(result, options);
            EXPECT_EQ(result.triangleCount, c.mesh.triangles.size());
            EXPECT_GE(result.components, c.mesh.triangles.empty() ? 0u : 1u);
            if (c.crossingFree) { // a NaN corner never crosses anything
                EXPECT_EQ(result.selfIntersections, 0u);
            }
        }
    }
    EXPECT_EQ(analyzeSource(allNan, optionsWith(false)).nonFiniteVertices, allNan.vertices.size());
    EXPECT_EQ(analyzeSource(noVertices, optionsWith(false)).invalidTriangles, 2u);
}

namespace {

// Random triangles over a small pool of vertices in a small box, so that shared
// vertices and edges, duplicates, crossings and overlapping boxes abound. On a grid,
// coplanar and touching configurations and equal sort keys are common too.
PrintMesh randomMesh(std::mt19937& random, bool onGrid)
{
    std::uniform_int_distribution<int> vertexCountOf(3, 120);
    std::uniform_int_distribution<int> triangleCountOf(0, 300);
    std::uniform_real_distribution<double> coordinate(0.0, 1.0);
    std::uniform_int_distribution<int> gridCoordinate(0, 4);
    PrintMesh mesh;
    const int vertexCount = vertexCountOf(random);
    for (int i = 0; i < vertexCount; ++i) {
        if (onGrid)
            mesh.vertices.push_back(
                {double(gridCoordinate(random)), double(gridCoordinate(random)), double(gridCoordinate(random))});
        else
            mesh.vertices.push_back({coordinate(random), coordinate(random), coordinate(random)});
    }
    std::uniform_int_distribution<std::uint32_t> corner(0, static_cast<std::uint32_t>(vertexCount - 1));
    const int triangleCount = triangleCountOf(random);
    for (int j = 0; j < triangleCount; ++j)
        mesh.triangles.push_back({corner(random), corner(random), corner(random)});
    return mesh;
}

} // namespace

// The fast tables, the index and the sweep against a literal slow rendering of the
// rules: every count, flag, double and issue must be the same.
TEST(Analysis, BothModesMatchTheReferenceOnRandomMeshes)
{
    std::mt19937 random(20261214);
    for (int round = 0; round < 160; ++round) {
        SCOPED_TRACE(round);
        const PrintMesh mesh = randomMesh(random, round % 2 == 1);
        const MeshAnalysisResult expected = TestReference::referenceAnalysis(mesh, optionsWith(true));
        for (const bool sweep : {false, true}) {
            const MeshAnalysisResult result = analyzeSource(mesh, optionsWith(sweep));
            ASSERT_EQ(result, expected) << (sweep ? "sweep" : "index");
        }
    }
    // Closed shells too, crossing each other and touching at grid points.
    const PrintMesh shells =
        TestMeshes::combined(TestMeshes::combined(TestMeshes::icosphere(3), TestMeshes::icosphere(3, 0.5, {0.9, 0, 0})),
                             TestMeshes::combined(TestMeshes::unitCube(), TestMeshes::box({1, 1, 0}, {2, 2, 1})));
    const MeshAnalysisResult expected = TestReference::referenceAnalysis(shells, optionsWith(true));
    EXPECT_GT(expected.selfIntersections, 0u);
    EXPECT_EQ(analyzeSource(shells, optionsWith(false)), expected);
    EXPECT_EQ(analyzeSource(shells, optionsWith(true)), expected);
}

// Hundreds of large random triangles whose boxes nearly all overlap: a crowd that the
// search cannot gather stretch by stretch. It still finds the same pairs in the same order.
TEST(Analysis, CrowdOfOverlappingTrianglesMatchesTheReference)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<double> coordinate(0.0, 1.0);
    PrintMesh crowd;
    for (int i = 0; i < 1500; ++i)
        crowd.vertices.push_back({coordinate(random), coordinate(random), coordinate(random)});
    std::uniform_int_distribution<std::uint32_t> corner(0, 1499);
    for (int j = 0; j < 1000; ++j)
        crowd.triangles.push_back({corner(random), corner(random), corner(random)});
    for (const std::uint64_t budget : {defaultMaximumIntersectionTests, std::uint64_t{200000}}) {
        SCOPED_TRACE(budget);
        const MeshAnalysisResult expected = TestReference::referenceAnalysis(crowd, optionsWith(true, budget));
        EXPECT_GT(expected.intersectionCandidates, 200000u);
        EXPECT_GT(expected.selfIntersections, 1000u);
        EXPECT_EQ(analyzeSource(crowd, optionsWith(false, budget)), expected);
        EXPECT_EQ(analyzeSource(crowd, optionsWith(true, budget)), expected);
    }
}

namespace {

// Many small triangles scattered over a box, with vertices shared between neighbours
// (so one-vertex and edge neighbours abound), some long slivers across the box, and on
// request every coordinate on a coarse grid (equal sweep keys, touching, coplanar pairs).
PrintMesh scatteredMesh(std::mt19937& random, bool onGrid)
{
    std::uniform_int_distribution<int> triangleCountOf(0, 700);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double spread = 1.0 + 9.0 * unit(random);
    const double size = 0.05 + unit(random);
    auto coordinate = [&](double centre) {
        const double value = centre + size * (unit(random) - 0.5);
        return onGrid ? std::round(value * 4) / 4 : value;
    };
    PrintMesh mesh;
    const int triangleCount = triangleCountOf(random);
    for (int j = 0; j < triangleCount; ++j) {
        const Point centre{spread * unit(random), spread * unit(random), spread * unit(random)};
        Triangle triangle{};
        for (std::uint32_t& corner : triangle) {
            const auto vertexCount = static_cast<std::uint32_t>(mesh.vertices.size());
            // Reuse one of the last few vertices now and then.
            if (vertexCount > 0 && unit(random) < 0.4) {
                corner = vertexCount - 1 -
                         std::min<std::uint32_t>(vertexCount - 1, static_cast<std::uint32_t>(unit(random) * 6));
                continue;
            }
            if (unit(random) < 0.02) // a sliver reaching across the whole box
                mesh.vertices.push_back({spread * unit(random), spread * unit(random), spread * unit(random)});
            else
                mesh.vertices.push_back({coordinate(centre.x), coordinate(centre.y), coordinate(centre.z)});
            corner = vertexCount;
        }
        mesh.triangles.push_back(triangle);
    }
    return mesh;
}

} // namespace

// Index mode finds its pairs in an order of its own and puts them into sweep order at
// the end; whenever the budget ends the search, it must stop at exactly the sweep's pair.
// Every field, issue and the metrics' test count must agree, at the budgets 0, 1, C - 1
// and C (C the mesh's candidate count) as well as unlimited.
TEST(Analysis, IndexModeEqualsSweepModeOnRandomMeshesAndBudgets)
{
    std::mt19937 random(1312);
    int stoppedByBudget = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const PrintMesh mesh =
            round % 3 == 2 ? randomMesh(random, round % 2 == 1) : scatteredMesh(random, round % 2 == 1);
        const std::uint64_t candidates = analyzeSource(mesh, optionsWith(true)).intersectionCandidates;
        std::vector<std::uint64_t> budgets{defaultMaximumIntersectionTests};
        if (round % 4 == 0)
            budgets.insert(budgets.end(), {0, 1, candidates / 2, candidates - 1, candidates});
        for (const std::uint64_t budget : budgets) {
            if (budget > candidates && budget != defaultMaximumIntersectionTests)
                continue; // C - 1 of a mesh without candidates
            SCOPED_TRACE(budget);
            MeshAnalysisMetrics sweptMetrics;
            MeshAnalysisMetrics indexedMetrics;
            MeshAnalysisOptions swept = optionsWith(true, budget);
            MeshAnalysisOptions indexed = optionsWith(false, budget);
            swept.metrics = &sweptMetrics;
            indexed.metrics = &indexedMetrics;
            const MeshAnalysisResult expected = analyzeSource(mesh, swept);
            ASSERT_EQ(analyzeSource(mesh, indexed), expected);
            ASSERT_EQ(indexedMetrics.exactTests, sweptMetrics.exactTests);
            stoppedByBudget += expected.resourceLimitExceeded ? 1 : 0;
        }
    }
    EXPECT_GT(stoppedByBudget, 100);
}

// Corners near the largest finite doubles: box centres overflow to infinity, which the
// index's ordering must survive; both modes find the same.
TEST(Analysis, CornersNearTheLargestDoublesGiveTheSameResultInBothModes)
{
    const double big = std::numeric_limits<double>::max();
    PrintMesh mesh = TestMeshes::tetrahedron();
    mesh.vertices[0] = {big, big, big};
    mesh.vertices[1] = {-big, big, 0};
    mesh.vertices.push_back({big, -big, -big});
    mesh.triangles.push_back({4, 1, 2});
    const MeshAnalysisResult indexed = analyzeSource(mesh, optionsWith(false));
    EXPECT_EQ(indexed, analyzeSource(mesh, optionsWith(true)));
}

// Pairs of triangles whose boxes are apart by more than 1e-9 but less than a float can
// tell are no candidates in either mode; pairs apart by less than 1e-9 are.
TEST(Analysis, BoxesApartByLessThanAFloatCanTellAreNoCandidates)
{
    PrintMesh mesh;
    const double gaps[] = {5e-10, 2e-9, 3e-8, 1e-7, 0.0};
    for (int k = 0; k < 5; ++k) {
        const double y = 10.0 * k;
        const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
        const double start = 1.0 + gaps[k];
        mesh.vertices.insert(
            mesh.vertices.end(),
            {{0, y, 0}, {1, y, 0}, {0, y + 1, 1}, {start, y, 0}, {start + 1, y, 0}, {start + 1, y + 1, 1}});
        mesh.triangles.push_back({first, first + 1, first + 2});
        mesh.triangles.push_back({first + 3, first + 4, first + 5});
    }
    const MeshAnalysisResult indexed = analyzeSource(mesh, optionsWith(false));
    EXPECT_EQ(indexed.intersectionCandidates, 2u); // the gaps of 5e-10 and 0
    EXPECT_EQ(indexed, analyzeSource(mesh, optionsWith(true)));
}

// From 20,000 triangles on, an analysis without metrics runs its search on a second
// thread beside the other phases; with metrics it stays on one. Both must give the same
// result to the bit, in both candidate modes, wherever the budget ends the search.
TEST(Analysis, TwoThreadsGiveTheOneThreadResult)
{
    const std::vector<PrintMesh> meshes = {
        TestMeshes::combined(TestMeshes::icosphere(5), TestMeshes::icosphere(5, 1.0, {0.5, 0.2, 0.1})),
        TestMeshes::combined(TestMeshes::floatRounded(TestMeshes::uvSphere(100, 100, 1.0)),
                             TestMeshes::icosphere(3, 0.5, {0.9, 0, 0})),
    };
    int stoppedByBudget = 0;
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        SCOPED_TRACE(m);
        const PrintMesh& mesh = meshes[m];
        ASSERT_GE(mesh.triangles.size(), 20000u);
        const std::uint64_t candidates = analyzeSource(mesh, optionsWith(false)).intersectionCandidates;
        for (const std::uint64_t budget : {std::uint64_t{20000000}, std::uint64_t{0}, candidates / 3, candidates - 1}) {
            SCOPED_TRACE(budget);
            MeshAnalysisMetrics metrics;
            MeshAnalysisOptions oneThread = optionsWith(false, budget, budget != 0);
            oneThread.metrics = &metrics;
            const MeshAnalysisResult expected = analyzeSource(mesh, oneThread);
            ASSERT_TRUE(sameResult(analyzeSource(mesh, optionsWith(false, budget, budget != 0)), expected));
            ASSERT_TRUE(sameResult(analyzeSource(mesh, optionsWith(true, budget, budget != 0)), expected));
            stoppedByBudget += expected.resourceLimitExceeded ? 1 : 0;
        }
    }
    EXPECT_EQ(stoppedByBudget, 6); // every budget but the unlimited one ends the search
}
