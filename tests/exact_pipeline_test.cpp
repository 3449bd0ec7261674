// The validated Boolean in the calling process on the bundled exact engine: real unions
// and differences with their exact volumes, judged by our own analysis and acceptance
// rules, and the engine's own answer to operands that do not touch. A real MCUT perturbs
// such inputs and is not held to these answers (backend_test.cpp holds it to its own).
#include "boolean/boolean_messages.h"
#include "boolean/boolean_pipeline.h"
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

MeshBooleanResult run(bool difference, const PrintMesh& source, const PrintMesh& operand)
{
    return difference ? McutMeshBooleanService::subtractInWorker(source, operand)
                      : McutMeshBooleanService::uniteInWorker(source, operand);
}

} // namespace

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
        // The operands are analysed on two threads at once, each analysis as on this one.
        EXPECT_EQ(result.sourceAnalysis, analyzeSource(c.source, {}));
        EXPECT_EQ(result.operandAnalysis, analyzeSource(c.operand, {}));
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

// The clip's place and the multi-shell rule's verdicts read back too, those that name
// shells included; a near miss of their wording names nothing.
TEST(BooleanMessages, NameTheClipAndTheMultiShellVerdicts)
{
    using BooleanMessages::RejectedMesh;
    const PrintMesh insideOut = combined(box({0, 0, 0}, {4, 4, 4}), box({1, 1, 1}, {3, 3, 3}));
    // Two unit boxes touching at the corner (1, 1, 1).
    const PrintMesh touching = combined(unitCube(), box({1, 1, 1}, {2, 2, 2}));
    struct Case {
        const char* name;
        MeshBooleanResult result;
        RejectedMesh mesh;
        MeshValidationCode code;
    };
    const Case cases[] = {
        {"open clip", BooleanPipeline::run(unitCube(), openBox(), {BooleanOperationKind::Intersection, false}),
         RejectedMesh::Clip, MeshValidationCode::Open},
        {"inner shell inside out", BooleanPipeline::run(insideOut, unitCube(), {BooleanOperationKind::Union, true}),
         RejectedMesh::Source, MeshValidationCode::ShellInsideOut},
        {"shells touching", BooleanPipeline::run(unitCube(), touching, {BooleanOperationKind::Difference, true}),
         RejectedMesh::Passage, MeshValidationCode::ShellsTouching},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BooleanMessages::MeshRejection rejection = BooleanMessages::meshRejection(c.result.message);
        EXPECT_EQ(rejection.mesh, c.mesh) << c.result.message;
        EXPECT_EQ(rejection.code, c.code) << c.result.message;
    }
    const std::pair<const char*, MeshValidationCode> parents[] = {
        {"Parent rejected MCUT result: shell 2 of 3 is inside out", MeshValidationCode::ShellInsideOut},
        {"Parent rejected MCUT result: shells 1 and 12 of 12 touch or cross", MeshValidationCode::ShellsTouching},
        {"Parent rejected MCUT result: shell 3 of 3 orientation is inconsistent",
         MeshValidationCode::InconsistentOrientation},
        {"Parent rejected MCUT result: shell nesting is not confirmed by the independent check",
         MeshValidationCode::ShellNestingUnconfirmed},
    };
    for (const auto& [message, code] : parents) {
        EXPECT_EQ(BooleanMessages::meshRejection(message).mesh, RejectedMesh::ParentResult) << message;
        EXPECT_EQ(BooleanMessages::meshRejection(message).code, code) << message;
    }
    for (const char* other : {"MCUT result: shell 02 of 3 is inside out", "MCUT result: shell 2 of 3 is inside",
                              "MCUT result: shells 1 and 2 of 2 touch or cross!",
                              "MCUT result: shell 2 of is inside out", "MCUT result: shell -2 of 3 is inside out"}) {
        EXPECT_EQ(BooleanMessages::meshRejection(other).mesh, RejectedMesh::None) << other;
    }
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
