// The MCUT backend that this build links, driven through the adapter and the validated
// pipeline and held only to what any correct MCUT gives: results that pass our own
// judgement and volumes that agree with each other. It runs against the bundled engine
// and, in the system-MCUT build, against the real library.
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "support/pipeline_run.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

// Turned about the axis (1, 2, 3) by `angle`, so that no face of the mesh is parallel to
// a face of an untouched builder mesh.
PrintMesh turned(PrintMesh mesh, double angle)
{
    const double n = std::sqrt(14.0);
    const double x = 1 / n, y = 2 / n, z = 3 / n;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    for (Point& p : mesh.vertices) {
        const Point q = p;
        p.x = (c + x * x * t) * q.x + (x * y * t - z * s) * q.y + (x * z * t + y * s) * q.z;
        p.y = (y * x * t + z * s) * q.x + (c + y * y * t) * q.y + (y * z * t - x * s) * q.z;
        p.z = (z * x * t - y * s) * q.x + (z * y * t + x * s) * q.y + (c + z * z * t) * q.z;
    }
    return mesh;
}

// The volume of an accepted result, judged again here as production does.
double acceptedVolume(const MeshBooleanResult& result)
{
    EXPECT_EQ(result.error, MeshBooleanError::None) << result.message;
    const MeshAnalysisResult analysis = analyzeSource(result.mesh, {});
    EXPECT_EQ(validateBooleanOperand(analysis).code, MeshValidationCode::Accepted);
    EXPECT_EQ(analysis, result.resultAnalysis);
    return analysis.volume;
}

} // namespace

TEST(Backend, IsAvailable)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(McutMeshBooleanService::available());
}

// For solids in general position, vol(A ∪ B) = vol(A − B) + vol(B) = vol(B − A) + vol(A)
// holds exactly; a backend that drops, doubles or misplaces a fragment breaks it.
TEST(Backend, UnionsAndDifferencesInGeneralPositionAgree)
{
    struct Case {
        const char* name;
        PrintMesh a;
        PrintMesh b;
    };
    const Case cases[] = {
        {"spheres", icosphere(3, 1.0), turned(icosphere(2, 0.8, {0.6, 0.25, 0.15}), 0.3)},
        {"cube and turned cube", unitCube(), translated(turned(unitCube(), 0.5), {0.45, 0.35, 0.3})},
        // The rod starts inside the sphere: each difference is one solid.
        {"sphere and rod", icosphere(3, 1.0), turned(cylinder(24, 0.3, -0.4, 1.5, {0.11, -0.07, 0}), 0.2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double volumeA = analyzeSource(c.a, {}).volume;
        const double volumeB = analyzeSource(c.b, {}).volume;
        const double united = acceptedVolume(McutMeshBooleanService::uniteInWorker(c.a, c.b));
        const double aMinusB = acceptedVolume(McutMeshBooleanService::subtractInWorker(c.a, c.b));
        const double bMinusA = acceptedVolume(McutMeshBooleanService::subtractInWorker(c.b, c.a));
        const double tolerance = 1e-9 * (volumeA + volumeB);
        EXPECT_NEAR(united, aMinusB + volumeB, tolerance);
        EXPECT_NEAR(united, bMinusA + volumeA, tolerance);
        EXPECT_GT(united, std::max(volumeA, volumeB));
        EXPECT_LT(united, volumeA + volumeB);
        EXPECT_GT(aMinusB, 0);
        EXPECT_LT(aMinusB, volumeA);
    }
}

// Whatever a backend makes of two solids that do not touch, it is not one solid.
TEST(Backend, DisjointOperandsNeverPassAsOneSolid)
{
    const PrintMesh a = icosphere(2, 1.0);
    const PrintMesh b = icosphere(2, 1.0, {3.1, 0.2, 0.1});
    for (const bool difference : {false, true}) {
        SCOPED_TRACE(difference ? "difference" : "union");
        const MeshBooleanResult result = TestPipeline::run(difference, a, b);
        if (difference && result.error == MeshBooleanError::None) {
            // A difference that removes nothing may give the source back, unchanged in volume.
            EXPECT_NEAR(acceptedVolume(result), analyzeSource(a, {}).volume, 1e-12);
            continue;
        }
        // The engine gives two solids, which the judgement rejects; a real MCUT gives none.
        EXPECT_TRUE(result.error == MeshBooleanError::ResultRejected || result.error == MeshBooleanError::BackendFailed)
            << result.message;
        EXPECT_FALSE(result.message.empty());
    }
}
