// Repair of the faults print files come with, each fixture made here: every repaired mesh
// is judged again by our own analysis and acceptance rules, and volumes are compared with
// the intact shape (or with the exact Boolean where the repair resolves an overlap).
#include "repair/mesh_repair.h"

#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "mesh_files/mesh_file_reading.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

double volumeOf(const PrintMesh& mesh)
{
    return analyzeSource(mesh, MeshAnalysisOptions{}).signedVolume;
}

// Every triangle with three corners of its own, as an STL file holds them.
PrintMesh soup(const PrintMesh& mesh)
{
    PrintMesh result;
    for (const Triangle& t : mesh.triangles) {
        const auto base = static_cast<std::uint32_t>(result.vertices.size());
        for (std::uint32_t corner : t)
            result.vertices.push_back(mesh.vertices[corner]);
        result.triangles.push_back({base, base + 1, base + 2});
    }
    return result;
}

// The mesh without the faces `remove` names.
template <class Predicate> PrintMesh withoutFaces(PrintMesh mesh, Predicate remove)
{
    std::vector<Triangle> kept;
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        if (!remove(face, mesh.triangles[face]))
            kept.push_back(mesh.triangles[face]);
    }
    mesh.triangles = std::move(kept);
    return mesh;
}

const RepairStep* stepOf(const RepairResult& result, RepairStepKind kind)
{
    for (const RepairStep& step : result.steps) {
        if (step.kind == kind)
            return &step;
    }
    return nullptr;
}

void expectAccepted(const RepairResult& result)
{
    EXPECT_EQ(result.error, RepairError::None) << result.message;
    EXPECT_EQ(result.validation.code, MeshValidationCode::Accepted) << result.validation.message;
    // The result's own analysis, made again here, agrees with the one the repair reports.
    EXPECT_EQ(analyzeSource(result.mesh, MeshAnalysisOptions{}), result.analysis);
}

} // namespace

TEST(Repair, ValidMeshComesBackUnchanged)
{
    for (const PrintMesh& mesh : {unitCube(), icosphere(2), cylinder(24, 1.0, 0.0, 2.0)}) {
        const RepairResult result = repairMesh(mesh, RepairOptions{});
        expectAccepted(result);
        EXPECT_EQ(result.message, nothingToRepairMessage);
        EXPECT_TRUE(result.steps.empty());
        EXPECT_FALSE(result.changed);
        EXPECT_EQ(result.mesh, mesh);
    }
}

TEST(Repair, FloatSoupOfASphereIsWelded)
{
    const PrintMesh sphere = floatRounded(icosphere(3));
    const RepairResult result = repairMesh(soup(sphere), RepairOptions{});
    expectAccepted(result);
    const RepairStep* weld = stepOf(result, RepairStepKind::WeldVertices);
    ASSERT_NE(weld, nullptr);
    EXPECT_EQ(weld->verticesMerged, 3 * sphere.triangles.size() - sphere.vertices.size());
    EXPECT_EQ(result.mesh.triangles.size(), sphere.triangles.size());
    EXPECT_EQ(result.mesh.vertices.size(), sphere.vertices.size());
    EXPECT_DOUBLE_EQ(result.analysis.signedVolume, volumeOf(sphere));
}

TEST(Repair, HolesOfFiveAndTwoHundredEdgesAreFilled)
{
    // The fan around the north pole leaves 200 edges; three faces in a strip on the
    // equator leave 5.
    const PrintMesh sphere = uvSphere(24, 200, 10.0);
    // Faces run meridian by meridian, 46 to a meridian from the north pole down.
    std::vector<std::size_t> strip{sphere.triangles.size() / 2 + 23};
    while (strip.size() < 3) {
        const Triangle& last = sphere.triangles[strip.back()];
        for (std::size_t face = 0; face < sphere.triangles.size(); ++face) {
            const Triangle& t = sphere.triangles[face];
            const auto shared = std::count_if(t.begin(), t.end(), [&](std::uint32_t v) {
                return std::find(last.begin(), last.end(), v) != last.end();
            });
            if (shared == 2 && std::find(strip.begin(), strip.end(), face) == strip.end() &&
                (strip.size() == 1 || std::count_if(t.begin(), t.end(), [&](std::uint32_t v) {
                                          const Triangle& first = sphere.triangles[strip.front()];
                                          return std::find(first.begin(), first.end(), v) != first.end();
                                      }) < 2)) {
                strip.push_back(face);
                break;
            }
        }
    }
    const PrintMesh holed = withoutFaces(sphere, [&](std::size_t face, const Triangle& t) {
        return std::find(t.begin(), t.end(), 0u) != t.end() ||
               std::find(strip.begin(), strip.end(), face) != strip.end();
    });
    const MeshAnalysisResult before = analyzeSource(holed, MeshAnalysisOptions{});
    ASSERT_EQ(before.boundaryEdges, 205u);

    const RepairResult result = repairMesh(holed, RepairOptions{});
    expectAccepted(result);
    const RepairStep* fill = stepOf(result, RepairStepKind::FillHoles);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->holesFilled, 2u);
    EXPECT_TRUE(fill->holesLeftOpen.empty());
    // The faired patch follows the sphere: the volume is the intact sphere's within 1 %.
    EXPECT_NEAR(result.analysis.signedVolume, volumeOf(sphere), 0.01 * volumeOf(sphere));

    // A limit below the larger hole leaves it open, names it, and refuses the result.
    RepairOptions small;
    small.maximumHoleEdges = 199;
    const RepairResult refused = repairMesh(holed, small);
    EXPECT_EQ(refused.error, RepairError::NotRepaired);
    EXPECT_EQ(refused.validation.code, MeshValidationCode::Open);
    ASSERT_NE(stepOf(refused, RepairStepKind::FillHoles), nullptr);
    EXPECT_EQ(stepOf(refused, RepairStepKind::FillHoles)->holesLeftOpen, std::vector<std::uint64_t>{200});
}

TEST(Repair, FlippedPatchIsReversedAndNamed)
{
    const PrintMesh sphere = icosphere(3);
    PrintMesh flipped = sphere;
    std::vector<std::uint64_t> patch;
    for (std::size_t face = 0; face < flipped.triangles.size(); ++face) {
        Triangle& t = flipped.triangles[face];
        if (std::find(t.begin(), t.end(), 0u) != t.end()) {
            std::swap(t[1], t[2]);
            patch.push_back(face);
        }
    }
    ASSERT_EQ(patch.size(), 5u);
    const RepairResult result = repairMesh(flipped, RepairOptions{});
    expectAccepted(result);
    const RepairStep* orient = stepOf(result, RepairStepKind::OrientFaces);
    ASSERT_NE(orient, nullptr);
    EXPECT_EQ(orient->places, patch);
    EXPECT_EQ(result.mesh, sphere);
}

TEST(Repair, DuplicateAndZeroAreaFacesAreRemoved)
{
    const PrintMesh sphere = icosphere(2);
    PrintMesh broken = sphere;
    const Triangle first = sphere.triangles[0];
    const Point& a = sphere.vertices[first[0]];
    const Point& b = sphere.vertices[first[1]];
    broken.vertices.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
    const auto middle = static_cast<std::uint32_t>(broken.vertices.size() - 1);
    broken.triangles.push_back(sphere.triangles[7]);            // a duplicate
    broken.triangles.push_back({first[0], first[0], first[1]}); // a repeated corner
    broken.triangles.push_back({first[0], middle, first[1]});   // no area, three corners
    broken.triangles.push_back({first[2], first[1], first[0]}); // a duplicate, reversed
    const RepairResult result = repairMesh(broken, RepairOptions{});
    expectAccepted(result);
    const auto faces = static_cast<std::uint64_t>(sphere.triangles.size());
    ASSERT_NE(stepOf(result, RepairStepKind::RemoveDegenerateFaces), nullptr);
    EXPECT_EQ(stepOf(result, RepairStepKind::RemoveDegenerateFaces)->places,
              (std::vector<std::uint64_t>{faces + 1, faces + 2}));
    ASSERT_NE(stepOf(result, RepairStepKind::RemoveDuplicateFaces), nullptr);
    EXPECT_EQ(stepOf(result, RepairStepKind::RemoveDuplicateFaces)->places,
              (std::vector<std::uint64_t>{faces, faces + 3}));
    EXPECT_EQ(result.mesh, sphere);
}

TEST(Repair, InsideOutCubeIsTurned)
{
    const RepairResult result = repairMesh(reversed(unitCube()), RepairOptions{});
    expectAccepted(result);
    const RepairStep* orient = stepOf(result, RepairStepKind::OrientShells);
    ASSERT_NE(orient, nullptr);
    EXPECT_EQ(orient->shellsChanged, 1u);
    EXPECT_EQ(orient->facesReversed, 12u);
    EXPECT_DOUBLE_EQ(result.analysis.signedVolume, 1.0);
}

TEST(Repair, OverlappingSpheresBecomeTheirUnion)
{
    const PrintMesh a = icosphere(3, 1.0);
    const PrintMesh b = icosphere(3, 1.0, {1.0, 0.3, 0.2});
    const RepairResult result = repairMesh(combined(a, b), RepairOptions{});
    expectAccepted(result);
    ASSERT_NE(stepOf(result, RepairStepKind::ResolveSelfIntersections), nullptr);

    McutServiceConfiguration configuration;
    configuration.isolated = false;
    McutMeshBooleanService service(configuration);
    const MeshBooleanResult united = service.unite(a, b);
    ASSERT_EQ(united.error, MeshBooleanError::None) << united.message;
    EXPECT_NEAR(result.analysis.signedVolume, united.resultAnalysis.signedVolume,
                1e-9 * united.resultAnalysis.signedVolume);
}

TEST(Repair, HollowSphereGetsItsCavityTurnedInward)
{
    const PrintMesh outer = icosphere(3, 2.0);
    const PrintMesh inner = icosphere(3, 1.0);
    const PrintMesh wrong = combined(outer, inner);
    RepairOptions shells;
    shells.acceptShells = true;
    const RepairResult result = repairMesh(wrong, shells);
    expectAccepted(result);
    ASSERT_NE(stepOf(result, RepairStepKind::OrientShells), nullptr);
    EXPECT_EQ(stepOf(result, RepairStepKind::OrientShells)->shellsChanged, 1u);
    EXPECT_NEAR(result.analysis.signedVolume, volumeOf(outer) - volumeOf(inner), 1e-12);

    // Without the rule for several shells the same repair cannot be accepted.
    const RepairResult single = repairMesh(wrong, RepairOptions{});
    EXPECT_EQ(single.error, RepairError::NotRepaired);
    EXPECT_EQ(single.validation.code, MeshValidationCode::ComponentCount);
}

TEST(Repair, BowTieIsSplitIntoTwoShellsApart)
{
    const PrintMesh bowTie = welded(combined(unitCube(), translated(unitCube(), {1.0, 1.0, 1.0})));
    ASSERT_GT(analyzeSource(bowTie, MeshAnalysisOptions{}).nonManifoldVertices, 0u);
    // One shell is what a Boolean needs; two cubes are not one.
    const RepairResult single = repairMesh(bowTie, RepairOptions{});
    EXPECT_EQ(single.error, RepairError::NotRepaired);
    EXPECT_EQ(single.validation.code, MeshValidationCode::ComponentCount);
    ASSERT_NE(stepOf(single, RepairStepKind::OrientFaces), nullptr);
    EXPECT_EQ(stepOf(single, RepairStepKind::OrientFaces)->verticesAdded, 1u);
    EXPECT_EQ(single.analysis.nonManifoldVertices, 0u);

    // The copy of the shared corner moves into its own cube, so the two no longer touch:
    // a solid of two shells, a hair less than two cubic units.
    RepairOptions shells;
    shells.acceptShells = true;
    const RepairResult apart = repairMesh(bowTie, shells);
    expectAccepted(apart);
    EXPECT_LT(apart.analysis.signedVolume, 2.0);
    EXPECT_GT(apart.analysis.signedVolume, 2.0 - 1e-3);
    // Dropping the shells below two cubic units leaves nothing to accept.
    shells.dropVolumeBelow = 2.0;
    const RepairResult dropped = repairMesh(bowTie, shells);
    EXPECT_EQ(dropped.validation.code, MeshValidationCode::Empty);
    ASSERT_NE(stepOf(dropped, RepairStepKind::DropSmallShells), nullptr);
    EXPECT_EQ(stepOf(dropped, RepairStepKind::DropSmallShells)->shellsChanged, 2u);
}

// The corpus's spider has one pinched vertex: both backends refuse it as it stands. The
// corpus lies beside the checkout on development and CI machines only.
TEST(Repair, PinchedCorpusMeshIsRepairedAndThenAcceptedByABoolean)
{
    const QString path = QStringLiteral(MORVANE_SOURCE_DIR "/../shared/corpus/spider.off");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no corpus beside the checkout";
    const MeshFileReading reading = readMeshFile(path);
    ASSERT_TRUE(reading.read) << reading.problem;
    const RepairResult result = repairMesh(reading.mesh, RepairOptions{});
    expectAccepted(result);
    EXPECT_NEAR(result.analysis.signedVolume, result.inputAnalysis.signedVolume,
                1e-6 * result.inputAnalysis.signedVolume);

    McutServiceConfiguration configuration;
    configuration.isolated = false;
    McutMeshBooleanService service(configuration);
    const MeshBooleanResult refused = service.subtract(reading.mesh, box({-1.3, -1.1, -0.7}, {1.2, 4.1, 0.9}));
    EXPECT_EQ(refused.error, MeshBooleanError::SourceInvalid);
    const MeshBooleanResult drilled = service.subtract(result.mesh, box({-1.3, -1.1, -0.7}, {1.2, 4.1, 0.9}));
    EXPECT_EQ(drilled.error, MeshBooleanError::None) << drilled.message;
}

TEST(Repair, DistanceWeldClosesAGapAndRemovesWhatCollapses)
{
    // The cube's top corners moved up by 1e-4 and given vertices of their own: the side
    // faces end below them.
    PrintMesh cube = unitCube();
    PrintMesh gapped = cube;
    for (Triangle& t : gapped.triangles) {
        const bool top = std::all_of(t.begin(), t.end(), [&](std::uint32_t v) { return cube.vertices[v].z == 1.0; });
        if (!top)
            continue;
        for (std::uint32_t& corner : t) {
            Point p = cube.vertices[corner];
            p.z += 1e-4;
            gapped.vertices.push_back(p);
            corner = static_cast<std::uint32_t>(gapped.vertices.size() - 1);
        }
    }
    EXPECT_EQ(repairMesh(gapped, RepairOptions{}).error, RepairError::NotRepaired);
    RepairOptions weld;
    weld.weldDistance = 1e-3;
    const RepairResult result = repairMesh(gapped, weld);
    expectAccepted(result);
    EXPECT_EQ(result.mesh.triangles.size(), 12u);
    EXPECT_NEAR(result.analysis.signedVolume, 1.0, 1e-12);
}

TEST(Repair, HostileInputEndsWithAClearError)
{
    PrintMesh notFinite = unitCube();
    notFinite.vertices[3].y = std::numeric_limits<double>::quiet_NaN();
    const RepairResult nan = repairMesh(notFinite, RepairOptions{});
    EXPECT_EQ(nan.error, RepairError::InputRefused);
    EXPECT_EQ(nan.message, "cannot repair: mesh has non-finite vertices");

    // A million faces, each with three corners at one point of its own.
    PrintMesh degenerate;
    for (std::uint32_t face = 0; face < 1000000; ++face) {
        degenerate.vertices.insert(degenerate.vertices.end(), 3, Point{static_cast<double>(face), 2.0, 3.0});
        degenerate.triangles.push_back({3 * face, 3 * face + 1, 3 * face + 2});
    }
    const RepairResult collapsed = repairMesh(degenerate, RepairOptions{});
    EXPECT_EQ(collapsed.error, RepairError::NotRepaired);
    EXPECT_EQ(collapsed.message, "repair did not reach an accepted mesh: mesh is empty");

    // A tube: a cylinder's wall without its caps, two holes of 100,000 edges each.
    PrintMesh tube = cylinder(100000, 10.0, 0.0, 5.0);
    tube = withoutFaces(tube, [&](std::size_t, const Triangle& t) {
        return tube.vertices[t[0]].z == tube.vertices[t[1]].z && tube.vertices[t[1]].z == tube.vertices[t[2]].z;
    });
    const RepairResult holes = repairMesh(tube, RepairOptions{});
    EXPECT_EQ(holes.error, RepairError::NotRepaired);
    EXPECT_EQ(holes.validation.code, MeshValidationCode::Open);
    ASSERT_NE(stepOf(holes, RepairStepKind::FillHoles), nullptr);
    EXPECT_EQ(stepOf(holes, RepairStepKind::FillHoles)->holesLeftOpen, (std::vector<std::uint64_t>{100000, 100000}));

    RepairOptions tooSmall;
    tooSmall.maximumTriangles = 11;
    EXPECT_EQ(repairMesh(reversed(unitCube()), tooSmall).error, RepairError::LimitExceeded);
    for (std::uint64_t edges : {std::uint64_t{0}, maximumHoleEdgesCeiling + 1}) {
        RepairOptions options;
        options.maximumHoleEdges = edges;
        EXPECT_EQ(repairMesh(reversed(unitCube()), options).error, RepairError::LimitExceeded);
    }
    RepairOptions nanWeld;
    nanWeld.weldDistance = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(repairMesh(reversed(unitCube()), nanWeld).error, RepairError::LimitExceeded);
}
