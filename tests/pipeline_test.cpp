// The validated Boolean in the calling process, with real meshes and the real engine:
// every way out of the pipeline, and real unions and differences judged by our own
// analysis and acceptance rules.
#include "boolean/boolean_messages.h"
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

MeshBooleanResult run(bool difference, const PrintMesh& source, const PrintMesh& operand)
{
    return difference ? McutMeshBooleanService::subtractInWorker(source, operand)
                      : McutMeshBooleanService::uniteInWorker(source, operand);
}

// Stacked parallel triangles whose boxes all overlap and which share no vertex: more
// candidate pairs than the analysis may test (6400 triangles give 20,476,800 pairs).
PrintMesh overBudget()
{
    PrintMesh mesh;
    for (std::uint32_t k = 0; k < 6400; ++k) {
        const double c = 1.0 + 0.001 * k;
        mesh.vertices.insert(mesh.vertices.end(), {{c, 0, 0}, {0, c, 0}, {0, 0, c}});
        mesh.triangles.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    return mesh;
}

// A refusal reports both operands, no produced mesh and no result analysis.
void expectRefused(const MeshBooleanResult& result, MeshBooleanError error, const std::string& message,
                   const PrintMesh& source, const PrintMesh& operand)
{
    EXPECT_EQ(result.error, error);
    EXPECT_EQ(result.message, message);
    EXPECT_EQ(result.mesh, PrintMesh{});
    EXPECT_EQ(result.sourceAnalysis.vertexCount, source.vertices.size());
    EXPECT_EQ(result.sourceAnalysis.triangleCount, source.triangles.size());
    EXPECT_EQ(result.operandAnalysis.vertexCount, operand.vertices.size());
    EXPECT_EQ(result.operandAnalysis.triangleCount, operand.triangles.size());
    EXPECT_EQ(result.resultAnalysis, MeshAnalysisResult{});
}

} // namespace

TEST(Pipeline, RefusesInvalidOperandsNamingTheFirstOne)
{
    struct Case {
        const char* name;
        PrintMesh source;
        PrintMesh operand;
        bool difference;
        MeshBooleanError error;
        const char* message;
    };
    const Case cases[] = {
        {"empty source", PrintMesh{}, unitCube(), false, MeshBooleanError::SourceInvalid,
         "Boolean source: mesh is empty"},
        {"open additive", unitCube(), openBox(), false, MeshBooleanError::OperandInvalid,
         "Boolean additive: mesh is open"},
        {"open passage", unitCube(), openBox(), true, MeshBooleanError::OperandInvalid,
         "Boolean passage: mesh is open"},
        {"both invalid", reversed(unitCube()), openBox(), true, MeshBooleanError::SourceInvalid,
         "Boolean source: mesh volume must be positive"},
        {"additive over its test budget", unitCube(), overBudget(), false, MeshBooleanError::OperandInvalid,
         "Boolean additive: mesh analysis resource limit exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(run(c.difference, c.source, c.operand), c.error, c.message, c.source, c.operand);
    }
}

TEST(Pipeline, OperandSizesMayReachTheLimitsButNotPassThem)
{
    // Neither operand is valid: passing the size test shows as a source verdict, failing it
    // as the limit, which is tested first. Triangles with invalid indices keep the
    // analysis of four million of them cheap.
    const PrintMesh cube = unitCube();
    struct Case {
        const char* name;
        PrintMesh source;
        MeshBooleanError error;
        const char* message;
    };
    PrintMesh vertices{std::vector<Point>(2000000 - 8), {}};
    PrintMesh oneVertexMore{std::vector<Point>(2000000 - 7), {}};
    PrintMesh triangles{{}, std::vector<Triangle>(4000000 - 12, Triangle{0, 1, 2})};
    PrintMesh oneTriangleMore{{}, std::vector<Triangle>(4000000 - 11, Triangle{0, 1, 2})};
    const Case cases[] = {
        {"2,000,000 vertices", std::move(vertices), MeshBooleanError::SourceInvalid, "Boolean source: mesh is empty"},
        {"2,000,001 vertices", std::move(oneVertexMore), MeshBooleanError::ResourceLimit,
         "Boolean operands exceed resource limits"},
        {"4,000,000 triangles", std::move(triangles), MeshBooleanError::SourceInvalid,
         "Boolean source: mesh has invalid indices"},
        {"4,000,001 triangles", std::move(oneTriangleMore), MeshBooleanError::ResourceLimit,
         "Boolean operands exceed resource limits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(run(false, c.source, cube), c.error, c.message, c.source, cube);
    }
}

TEST(Pipeline, RealBooleansComeBackValidated)
{
    const double pi = std::numbers::pi;
    const PrintMesh cube = unitCube();
    const PrintMesh shiftedCube = box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5});
    const PrintMesh sphere = icosphere(2, 1.0);
    const PrintMesh shiftedSphere = icosphere(2, 0.8, {0.7, 0.3, 0.2});
    // A rod through the whole cube: the difference has a hole through it.
    const PrintMesh rod = cylinder(24, 0.25, -0.5, 1.5, {0.5, 0.5, 0});
    const double rodArea = 0.5 * 24 * 0.25 * 0.25 * std::sin(2 * pi / 24);

    struct Case {
        const char* name;
        const PrintMesh& source;
        const PrintMesh& operand;
        bool difference;
        double minimumVolume; // exclusive bounds on the produced volume
        double maximumVolume;
    };
    const double sphereVolume = analyzeSource(sphere, {}).volume;
    const double shiftedSphereVolume = analyzeSource(shiftedSphere, {}).volume;
    const Case cases[] = {
        {"cube union", cube, shiftedCube, false, 1.875 - 1e-6, 1.875 + 1e-6},
        {"cube difference", cube, shiftedCube, true, 0.875 - 1e-6, 0.875 + 1e-6},
        {"sphere union", sphere, shiftedSphere, false, sphereVolume, sphereVolume + shiftedSphereVolume},
        {"sphere difference", sphere, shiftedSphere, true, sphereVolume - shiftedSphereVolume, sphereVolume},
        {"cube minus rod", cube, rod, true, 1 - rodArea - 1e-6, 1 - rodArea + 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshBooleanResult result = run(c.difference, c.source, c.operand);
        ASSERT_EQ(result.error, MeshBooleanError::None) << result.message;
        EXPECT_EQ(result.message, c.difference ? "MCUT Boolean difference independently validated"
                                               : "MCUT Boolean union independently validated");
        // Judged again here, as production does.
        const MeshAnalysisResult analysis = analyzeSource(result.mesh, {});
        EXPECT_EQ(validateBooleanOperand(analysis).code, MeshValidationCode::Accepted);
        EXPECT_EQ(analysis, result.resultAnalysis);
        EXPECT_GT(result.resultAnalysis.signedVolume, c.minimumVolume);
        EXPECT_LT(result.resultAnalysis.signedVolume, c.maximumVolume);
        EXPECT_EQ(result.sourceAnalysis.triangleCount, c.source.triangles.size());
        EXPECT_EQ(result.operandAnalysis.triangleCount, c.operand.triangles.size());
    }
}

TEST(Pipeline, UnionOfDisjointCubesIsRejectedAsTwoComponents)
{
    const MeshBooleanResult result = McutMeshBooleanService::uniteInWorker(unitCube(), box({3, 0, 0}, {4, 1, 1}));
    EXPECT_EQ(result.error, MeshBooleanError::ResultRejected);
    EXPECT_EQ(result.message, "MCUT result: mesh must have exactly one component");
    EXPECT_EQ(result.resultAnalysis.components, 2u);
}

// The messages name the refused mesh and the rule so that callers can tell refusals
// apart by name; every refusal of the pipeline reads back to its place and rule.
TEST(BooleanMessages, NameTheRefusedMeshAndTheRule)
{
    using BooleanMessages::RejectedMesh;
    struct Case {
        const char* name;
        MeshBooleanResult result;
        RejectedMesh mesh;
        MeshValidationCode code;
    };
    const Case cases[] = {
        {"open source", run(false, openBox(), unitCube()), RejectedMesh::Source, MeshValidationCode::Open},
        {"open additive", run(false, unitCube(), openBox()), RejectedMesh::Additive, MeshValidationCode::Open},
        {"inside-out passage", run(true, unitCube(), reversed(unitCube())), RejectedMesh::Passage,
         MeshValidationCode::NonPositiveVolume},
        {"two shells", run(false, unitCube(), box({3, 0, 0}, {4, 1, 1})), RejectedMesh::Result,
         MeshValidationCode::ComponentCount},
        {"success", run(false, unitCube(), box({0.5, 0.5, 0.5}, {2, 2, 2})), RejectedMesh::None,
         MeshValidationCode::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BooleanMessages::MeshRejection rejection = BooleanMessages::meshRejection(c.result.message);
        EXPECT_EQ(rejection.mesh, c.mesh) << c.result.message;
        EXPECT_EQ(rejection.code, c.code) << c.result.message;
    }
    // Only whole messages count: a rule's words elsewhere, or a prefix alone, name nothing.
    for (const char* other : {"MCUT result: mesh is open, and more", "Boolean source: ", "mesh is open",
                              "Parent rejected MCUT result: mesh is empty "}) {
        EXPECT_EQ(BooleanMessages::meshRejection(other).mesh, RejectedMesh::None) << other;
    }
    EXPECT_EQ(BooleanMessages::meshRejection("Parent rejected MCUT result: mesh is empty").mesh,
              RejectedMesh::ParentResult);
}

// Cubes touching along an edge would unite into a non-manifold solid; the engine refuses
// the dispatch, and the message says so by name.
TEST(BooleanMessages, NameTheBackendsRefusalOfTheOperation)
{
    const MeshBooleanResult touching = run(false, unitCube(), box({1, 1, 0}, {2, 2, 1}));
    EXPECT_EQ(touching.error, MeshBooleanError::BackendFailed);
    EXPECT_TRUE(BooleanMessages::backendRefusedOperation(touching.message)) << touching.message;
    const MeshBooleanResult covered = run(true, unitCube(), box({-1, -1, -1}, {2, 2, 2}));
    EXPECT_EQ(covered.error, MeshBooleanError::BackendFailed);
    EXPECT_EQ(covered.message, BooleanMessages::noFragments);
    EXPECT_FALSE(BooleanMessages::backendRefusedOperation(covered.message));
    EXPECT_FALSE(BooleanMessages::backendRefusedOperation("MCUT union fragments failed (-2)"));
    EXPECT_FALSE(BooleanMessages::backendRefusedOperation("MCUT union dispatch failed (-4)"));
}

// The step observer is told of each step as it begins, in order, through the service as
// through the static pipeline; a refused operand ends the steps after the analyses.
TEST(Pipeline, StepObserverIsToldEachStepInOrder)
{
    struct Case {
        const char* name;
        PrintMesh operand;
        std::vector<BooleanStep> steps;
    };
    const Case cases[] = {
        {"accepted", box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}),
         {BooleanStep::AnalysingOperands, BooleanStep::Boolean, BooleanStep::AnalysingResult}},
        {"open operand", openBox(), {BooleanStep::AnalysingOperands}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BooleanStep> seen;
        McutServiceConfiguration configuration;
        configuration.stepObserver = [&seen](BooleanStep step) { seen.push_back(step); };
        McutMeshBooleanService service(configuration);
        service.unite(unitCube(), c.operand);
        EXPECT_EQ(seen, c.steps);
    }
}
