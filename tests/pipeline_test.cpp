// The validated Boolean in the calling process: every way out of the pipeline before the
// backend. These hold for any correct MCUT; the bundled engine's exact answers are pinned
// in exact_pipeline_test.cpp, and backend_test.cpp holds any backend to its results.
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "support/pipeline_run.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;
using ZedirOruveved::TestPipeline::run;

namespace {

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

// The step observer is told of each step as it begins, in order, for every operation and
// with either rule; a refused operand ends the steps after the analyses.
TEST(Pipeline, StepObserverIsToldEachStepInOrder)
{
    const std::vector<BooleanStep> allSteps{BooleanStep::AnalysingOperands, BooleanStep::Boolean,
                                            BooleanStep::AnalysingResult};
    struct Case {
        const char* name;
        BooleanOperationKind operation;
        bool acceptShells;
        PrintMesh operand;
        std::vector<BooleanStep> steps;
    };
    const Case cases[] = {
        {"union", BooleanOperationKind::Union, false, box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}), allSteps},
        {"difference with shells", BooleanOperationKind::Difference, true, box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}),
         allSteps},
        {"intersection", BooleanOperationKind::Intersection, false, box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}), allSteps},
        {"open operand", BooleanOperationKind::Union, false, openBox(), {BooleanStep::AnalysingOperands}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BooleanStep> seen;
        McutServiceConfiguration configuration;
        configuration.acceptShells = c.acceptShells;
        configuration.stepObserver = [&seen](BooleanStep step) { seen.push_back(step); };
        McutMeshBooleanService service(configuration);
        switch (c.operation) {
        case BooleanOperationKind::Union:
            service.unite(unitCube(), c.operand);
            break;
        case BooleanOperationKind::Difference:
            service.subtract(unitCube(), c.operand);
            break;
        case BooleanOperationKind::Intersection:
            service.intersect(unitCube(), c.operand);
            break;
        }
        EXPECT_EQ(seen, c.steps);
    }
}
