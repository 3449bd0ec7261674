// Cutting by a plane through the service, in this process and in the real worker: the
// halves are judged by our own analysis, their volumes add up to the model's, and every
// vertex the cut made lies on the plane (exactly for an axis plane). Planes that cannot
// cut are refused without a Boolean.
#include "boolean/boolean_messages.h"
#include "boolean/lay_flat.h"
#include "boolean/mesh_boolean_service.h"
#include "boolean/plane_cut.h"
#include "geometry/analyze_source.h"
#include "geometry/vector_arithmetic.h"
#include "shells/multi_shell_validation.h"
#include "support/process_sandbox.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

// Each test runs the same cut twice: in this process with isolated false, and through the worker
// program with isolated true. A case therefore passes only if both paths give the same answer. The
// 30000 ms deadline bounds each worker run.
McutMeshBooleanService service(bool isolated)
{
    McutServiceConfiguration configuration;
    configuration.workerProgram = ProcessSandbox::workerProgram();
    configuration.deadlineMs = 30000;
    configuration.isolated = isolated;
    return McutMeshBooleanService(configuration);
}

// Feeds SCOPED_TRACE so that a failing expectation names which of the two paths produced it.
const char* mode(bool isolated)
{
    return isolated ? "isolated" : "in process";
}

// Uses the signed volume from an analysis with default options, so a half and the whole model are
// measured by the same routine before they are compared.
double volumeOf(const PrintMesh& mesh)
{
    return analyzeSource(mesh, MeshAnalysisOptions{}).signedVolume;
}

// The vertices of `half` that `source` does not have: the ones the cut made.
std::vector<Point> madeByTheCut(const PrintMesh& half, const PrintMesh& source)
{
    // Coordinates are compared exactly as tuples. A source vertex that came back moved by any
    // rounding would therefore be counted as made by the cut.
    std::set<std::tuple<double, double, double>> known;
    for (const Point& p : source.vertices)
        known.emplace(p.x, p.y, p.z);
    std::vector<Point> made;
    for (const Point& p : half.vertices) {
        // A vertex absent from the source set is new. For a cut half, that means it lies on the
        // cap the plane produced.
        if (known.count({p.x, p.y, p.z}) == 0)
            made.push_back(p);
    }
    return made;
}

// An accepted half as production judges it, with the shells it names and its volume.
void expectAcceptedHalf(const PlaneCutPiece& piece, double volume, std::size_t shells, bool acceptShells)
{
    // Both flags must hold before the result is read. ASSERT stops this helper so that the shells
    // optional below is never dereferenced for a half that was skipped or never computed.
    ASSERT_TRUE(piece.wanted && piece.computed);
    ASSERT_EQ(piece.result.error, MeshBooleanError::None) << piece.result.message;
    // Re-analyses the returned mesh instead of reading result.resultAnalysis, so the half passes
    // validateSolid under the same acceptShells rule the caller asked for.
    const MeshAnalysisResult analysis = analyzeSource(piece.result.mesh, MeshAnalysisOptions{});
    EXPECT_EQ(validateSolid(piece.result.mesh, analysis, acceptShells).code, MeshValidationCode::Accepted);
    // The tolerance is relative: for 750 it allows 7.5e-7.
    EXPECT_NEAR(analysis.signedVolume, volume, 1e-9 * volume);
    ASSERT_TRUE(piece.shells.has_value());
    EXPECT_EQ(piece.shells->shells.size(), shells);
    // The reported shells must equal what describeShells derives from the mesh itself, not just
    // match in count.
    EXPECT_EQ(*piece.shells, describeShells(piece.result.mesh, analysis));
}

using PlaneCut = ProcessSandbox::LeavesNothingBehind;

} // namespace

// A 10 by 10 by 20 box cut at z = 12.5 gives an upper half of 10 * 10 * 7.5 = 750 and a lower half
// of 10 * 10 * 12.5 = 1250. The upper half comes from an intersection and the lower from a
// difference.
TEST_F(PlaneCut, ABoxCutAcrossHasExactVolumesAndCapsOnThePlane)
{
    const PrintMesh model = box({0, 0, 0}, {10, 10, 20});
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(mode(isolated));
        McutMeshBooleanService backend = service(isolated);
        const PlaneCutResult cut = cutByPlane(backend, model, {axisPlane(CutAxis::Z, 12.5)});
        ASSERT_EQ(cut.status, PlaneCutStatus::Cuts) << cut.message;
        EXPECT_TRUE(cut.succeeded());
        expectAcceptedHalf(cut.upper, 750.0, 1, false);
        expectAcceptedHalf(cut.lower, 1250.0, 1, false);
        EXPECT_EQ(cut.upper.result.message, "MCUT Boolean intersection independently validated");
        EXPECT_EQ(cut.lower.result.message, "MCUT Boolean difference independently validated");
        // For an axis plane the equality is exact. Every upper vertex lies on the cap at 12.5 or
        // on the original top at 20, with no rounded coordinate in between.
        for (const Point& p : cut.upper.result.mesh.vertices)
            EXPECT_TRUE(p.z == 12.5 || p.z == 20.0) << p.z;
        for (const Point& p : cut.lower.result.mesh.vertices)
            EXPECT_TRUE(p.z == 12.5 || p.z == 0.0) << p.z;
    }
}

TEST_F(PlaneCut, ASphereCutOffItsCentreAddsUpAndItsCapsLieOnThePlane)
{
    const PrintMesh sphere = icosphere(3, 10.0, {1, 2, 3});
    const double whole = volumeOf(sphere);
    struct Case {
        const char* name;
        CutPlane plane;
        double within; // how far a vertex the cut made may lie from the plane
    };
    // A downward-pointing normal still counts as an axis plane and must be exact. Only the general
    // plane is allowed 1e-9 of drift.
    const Case cases[] = {
        {"axis plane", axisPlane(CutAxis::Z, 6.3), 0.0},
        {"axis plane pointing down", planeThrough({0, 0, 6.3}, {0, 0, -2}), 0.0},
        {"x plane", axisPlane(CutAxis::X, -2.7), 0.0},
        {"general plane", planeThrough({1, 2, 5.5}, {0.3, -0.4, 1}), 1e-9},
    };
    for (const bool isolated : {false, true}) {
        McutMeshBooleanService backend = service(isolated);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode(isolated));
            const PlaneCutResult cut = cutByPlane(backend, sphere, {c.plane});
            ASSERT_TRUE(cut.succeeded()) << cut.message << cut.upper.result.message << cut.lower.result.message;
            const double upper = cut.upper.result.resultAnalysis.signedVolume;
            const double lower = cut.lower.result.resultAnalysis.signedVolume;
            EXPECT_GT(upper, 0.0);
            EXPECT_GT(lower, 0.0);
            // The two halves must add up to the whole within a relative 1e-9, so neither half may
            // lose or duplicate volume along the cap.
            EXPECT_NEAR(upper + lower, whole, 1e-9 * whole);
            for (const PlaneCutPiece* piece : {&cut.upper, &cut.lower}) {
                const std::vector<Point> made = madeByTheCut(piece->result.mesh, sphere);
                // At least three new vertices per half means each half has a cap polygon on the
                // plane.
                EXPECT_GE(made.size(), 3u);
                for (const Point& p : made)
                    EXPECT_LE(std::abs(heightAbove(cut.plane, p)), c.within);
            }
        }
    }
}

// Through the centre of the icosphere with normal (1, 1, 1) the plane passes within
// rounding of vertices, which would leave slivers: it moves clear of them, a little.
TEST_F(PlaneCut, AGeneralPlaneThroughVerticesMovesClearOfThem)
{
    const PrintMesh sphere = icosphere(2, 10.0);
    McutMeshBooleanService backend = service(false);
    const CutPlane asked = planeThrough({0, 0, 0}, {1, 1, 1});
    const PlaneCutResult cut = cutByPlane(backend, sphere, {asked});
    ASSERT_TRUE(cut.succeeded()) << cut.upper.result.message << cut.lower.result.message;
    EXPECT_NE(cut.planeShift, 0.0);
    // The shift is bounded by 8 * 1e-6 * 20 = 1.6e-4, where 20 is twice the radius passed to
    // icosphere.
    EXPECT_LE(std::abs(cut.planeShift), 8 * 1e-6 * 20.0);
    // The shift is recovered as the height of the moved plane's point above the plane asked for,
    // so planeShift reports a signed offset along the asked normal.
    EXPECT_NEAR(heightAbove(asked, cut.plane.point), cut.planeShift, 1e-15);
    const double whole = volumeOf(sphere);
    EXPECT_NEAR(cut.upper.result.resultAnalysis.volume + cut.lower.result.resultAnalysis.volume, whole, 1e-9 * whole);
    for (const Point& p : madeByTheCut(cut.upper.result.mesh, sphere))
        EXPECT_LE(std::abs(heightAbove(cut.plane, p)), 1e-9);
    // An axis plane through vertices is exact and stays where it was asked.
    const PlaneCutResult axis = cutByPlane(backend, sphere, {axisPlane(CutAxis::Z, 0.0)});
    EXPECT_TRUE(axis.succeeded());
    // An axis plane is exact even through vertices, so it needs no shift.
    EXPECT_EQ(axis.planeShift, 0.0);
}

TEST_F(PlaneCut, AUShapeCutAcrossItsLegsIsOnePieceBelowAndTwoAbove)
{
    const PrintMesh u = uShape();
    // The U shape's volume is checked first, so the half volumes below (800 + 2200) are known to
    // account for the whole.
    ASSERT_NEAR(volumeOf(u), 3000.0, 1e-9);
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(mode(isolated));
        McutMeshBooleanService backend = service(isolated);
        PlaneCutRequest request{axisPlane(CutAxis::Z, 12.0)};
        // Without the multi-shell rule the upper half is refused for its two shells.
        const PlaneCutResult single = cutByPlane(backend, u, request);
        // With the default rule the upper half, being two separate legs, is refused with
        // ComponentCount. The lower half, a single piece, is still accepted, so the cut as a whole
        // does not succeed.
        EXPECT_FALSE(single.succeeded());
        EXPECT_EQ(single.upper.result.error, MeshBooleanError::ResultRejected);
        EXPECT_EQ(BooleanMessages::meshRejection(single.upper.result.message).code, MeshValidationCode::ComponentCount)
            << single.upper.result.message;
        EXPECT_EQ(single.lower.result.error, MeshBooleanError::None) << single.lower.result.message;

        // The same request with acceptShells now accepts the two-shell upper half.
        request.acceptShells = true;
        const PlaneCutResult shells = cutByPlane(backend, u, request);
        EXPECT_TRUE(shells.succeeded());
        expectAcceptedHalf(shells.upper, 800.0, 2, true);
        expectAcceptedHalf(shells.lower, 2200.0, 1, true);
    }
}

TEST_F(PlaneCut, KeepsOnlyTheWantedHalf)
{
    McutMeshBooleanService backend = service(false);
    const PrintMesh model = box({0, 0, 0}, {10, 10, 20});
    for (const CutHalf kept : {CutHalf::Upper, CutHalf::Lower}) {
        SCOPED_TRACE(cutHalfName(kept));
        PlaneCutRequest request{axisPlane(CutAxis::Z, 5.0)};
        request.keepUpper = kept == CutHalf::Upper;
        request.keepLower = kept == CutHalf::Lower;
        const PlaneCutResult cut = cutByPlane(backend, model, request);
        EXPECT_TRUE(cut.succeeded());
        const CutHalf other = kept == CutHalf::Upper ? CutHalf::Lower : CutHalf::Upper;
        // A cut at z = 5 through a box of height 20 leaves 10 * 10 * 15 = 1500 above and 500
        // below.
        expectAcceptedHalf(cut.piece(kept), kept == CutHalf::Upper ? 1500.0 : 500.0, 1, false);
        // The unwanted half is neither marked wanted nor computed, and its mesh stays empty.
        EXPECT_FALSE(cut.piece(other).wanted || cut.piece(other).computed);
        EXPECT_TRUE(cut.piece(other).result.mesh.vertices.empty());
    }
}

TEST_F(PlaneCut, PlanesThatCannotCutAreRefusedWithoutABoolean)
{
    // A worker that does not exist: any Boolean run would fail with its own message.
    McutServiceConfiguration configuration;
    configuration.workerProgram = QStringLiteral("/nonexistent/worker");
    configuration.isolated = true;
    McutMeshBooleanService backend(configuration);
    const PrintMesh model = box({0, 0, 0}, {10, 10, 20});
    struct Case {
        const char* name;
        CutPlane plane;
        PlaneCutStatus status;
        const char* message;
    };
    // The touching edge case shows the arithmetic: the far edge at x = 0, z = 0 lies (10 + 20) /
    // sqrt(2) = 21.2132... below a plane through (10, 0, 20) with normal (1, 0, 1). The "general,
    // missing" plane has normal (0, 0, 1), so it is reported as z=30, like an axis plane. The
    // downward normal on the top face is reported as a point and normal.
    const Case cases[] = {
        {"above", axisPlane(CutAxis::Z, 40), PlaneCutStatus::PlaneMisses,
         "the plane z=40 does not cut the model: the model lies between z=0 and z=20"},
        {"below", axisPlane(CutAxis::X, -0.5), PlaneCutStatus::PlaneMisses,
         "the plane x=-0.5 does not cut the model: the model lies between x=0 and x=10"},
        {"general, missing", planeThrough({0, 0, 30}, {0, 0, 1}), PlaneCutStatus::PlaneMisses,
         "the plane z=30 does not cut the model: the model lies between z=0 and z=20"},
        {"on the bottom face", axisPlane(CutAxis::Z, 0), PlaneCutStatus::PlaneTouches,
         "the plane z=0 only touches the model: the model lies between z=0 and z=20, so its lower half would be "
         "empty"},
        {"on the top face, pointing down", planeThrough({3, 3, 20}, {0, 0, -1}), PlaneCutStatus::PlaneTouches,
         "the plane through (3, 3, 20) with normal (0, 0, -1) only touches the model: the model lies 0 to 20 above "
         "it, so its lower half would be empty"},
        {"general, touching an edge", planeThrough({10, 0, 20}, {1, 0, 1}), PlaneCutStatus::PlaneTouches,
         "the plane through (10, 0, 20) with normal (1, 0, 1) only touches the model: the model lies 0 to "
         "21.213203435596423 below it, so its upper half would be empty"},
        {"zero normal", planeThrough({0, 0, 1}, {0, 0, 0}), PlaneCutStatus::PlaneInvalid, "the plane's normal is zero"},
        {"not finite", planeThrough({0, 0, NAN}, {0, 0, 1}), PlaneCutStatus::PlaneInvalid,
         "the plane's point or normal is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaneCutResult cut = cutByPlane(backend, model, {c.plane});
        EXPECT_EQ(cut.status, c.status);
        EXPECT_EQ(cut.message, c.message);
        EXPECT_FALSE(cut.succeeded());
        EXPECT_FALSE(cut.upper.computed || cut.lower.computed);
        if (c.status != PlaneCutStatus::PlaneInvalid) {
            // planeCutRefusal must give the same text with the first "the model" (9 characters)
            // replaced by the file name. Invalid planes are skipped because their messages never
            // contain "the model".
            EXPECT_EQ(planeCutRefusal(cut, c.plane, "part.stl"),
                      std::string(c.message).replace(std::string(c.message).find("the model"), 9, "part.stl"));
        }
    }
    // An empty mesh is caught before any plane test, as NoModel.
    EXPECT_EQ(cutByPlane(backend, PrintMesh{}, {axisPlane(CutAxis::Z, 1)}).status, PlaneCutStatus::NoModel);
}

TEST_F(PlaneCut, AModelTheRulesRefuseIsRefusedOnceForBothHalves)
{
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(mode(isolated));
        McutMeshBooleanService backend = service(isolated);
        const PlaneCutResult cut = cutByPlane(backend, openBox(), {axisPlane(CutAxis::Z, 0.5)});
        // The plane checks pass, so the status is Cuts. The source is then refused by the
        // validation rules. Only the upper half is computed, yet both halves carry the same
        // SourceInvalid message, so the refusal is made once and reported for both.
        EXPECT_EQ(cut.status, PlaneCutStatus::Cuts);
        EXPECT_FALSE(cut.succeeded());
        EXPECT_TRUE(cut.upper.computed);
        EXPECT_FALSE(cut.lower.computed);
        for (const PlaneCutPiece* piece : {&cut.upper, &cut.lower}) {
            EXPECT_EQ(piece->result.error, MeshBooleanError::SourceInvalid);
            EXPECT_EQ(piece->result.message, "Boolean source: mesh is open");
        }
    }
}

TEST_F(PlaneCut, LaidFlatEachHalfStandsOnItsCutFace)
{
    McutMeshBooleanService backend = service(false);
    const PrintMesh sphere = icosphere(2, 10.0);
    for (const CutPlane& plane :
         {axisPlane(CutAxis::Z, 4.0), axisPlane(CutAxis::Y, -3.0), planeThrough({1, 1, 1}, {-1, 2, 0.5})}) {
        SCOPED_TRACE(cutPlaneText(plane));
        const PlaneCutResult cut = cutByPlane(backend, sphere, {plane});
        ASSERT_TRUE(cut.succeeded());
        // Axis-plane caps must sit exactly on z = 0 after laying flat. A general plane's cap may
        // be off by 1e-9.
        const double exactness = plane.axis == CutAxis::None ? 1e-9 : 0.0;
        // These are copies, because layFlat and standApart change the meshes in place.
        PrintMesh halves[2] = {cut.upper.result.mesh, cut.lower.result.mesh};
        for (const CutHalf which : {CutHalf::Upper, CutHalf::Lower}) {
            PrintMesh& half = halves[which == CutHalf::Upper ? 0 : 1];
            const double volume = volumeOf(half);
            const std::size_t capVertices = madeByTheCut(half, sphere).size();
            layFlat(half, plane, which);
            EXPECT_NEAR(volumeOf(half), volume, 1e-9 * volume);
            // The cut face lies on z = 0, facing down, and nothing lies below it.
            double lowest = half.vertices.front().z;
            std::size_t onPlate = 0;
            for (const Point& p : half.vertices) {
                lowest = std::min(lowest, p.z);
                // The comparison yields a bool, which adds 1 for each vertex on the plate.
                onPlate += std::abs(p.z) <= exactness;
            }
            EXPECT_EQ(lowest, 0.0);
            // Every vertex made by the cut must reach the plate, so the count on the plate is at
            // least the cap vertex count.
            EXPECT_GE(onPlate, capVertices);
            double downward = 0.0;
            for (const Triangle& t : half.triangles) {
                const Point a = half.vertices[t[0]], b = half.vertices[t[1]], c = half.vertices[t[2]];
                // Only triangles lying wholly on the plate belong to the cut face. Each must face
                // down, and the sum of -normal.z / 2 is their total area, which must be positive.
                if (std::max({std::abs(a.z), std::abs(b.z), std::abs(c.z)}) > exactness)
                    continue;
                const Point normal = cross(difference(b, a), difference(c, a));
                EXPECT_LT(normal.z, 0.0);
                downward -= normal.z / 2.0;
            }
            EXPECT_GT(downward, 0.0);
        }
        standApart(halves[0], halves[1]);
        const auto extentX = [](const PrintMesh& mesh) {
            const auto [low, high] = std::minmax_element(mesh.vertices.begin(), mesh.vertices.end(),
                                                         [](const Point& a, const Point& b) { return a.x < b.x; });
            return std::pair{low->x, high->x};
        };
        // After standApart, the lower half's smallest x must lie at least 2 beyond the upper
        // half's largest x, less 1e-9 for rounding.
        EXPECT_GE(extentX(halves[1]).first - extentX(halves[0]).second, 2.0 - 1e-9);
    }
}
