// The plain records: initial states and what moving leaves behind.
#include "boolean/mesh_boolean_result.h"
#include "geometry/mesh_analysis.h"

#include <gtest/gtest.h>

#include <utility>

using namespace ZedirOruveved;

TEST(Records, NewAnalysisResultHasThreeTrueFlagsAndNothingElse)
{
    const MeshAnalysisResult analysis;
    EXPECT_TRUE(analysis.verticesFinite);
    EXPECT_TRUE(analysis.indicesValid);
    EXPECT_TRUE(analysis.orientationConsistent);
    EXPECT_FALSE(analysis.resourceLimitExceeded);
    for (std::uint64_t count : {analysis.vertexCount, analysis.triangleCount, analysis.nonFiniteVertices,
                                analysis.invalidTriangles, analysis.degenerateTriangles, analysis.duplicateTriangles,
                                analysis.boundaryEdges, analysis.nonManifoldEdges, analysis.nonManifoldVertices,
                                analysis.selfIntersections, analysis.components, analysis.intersectionCandidates,
                                analysis.intersectionTests})
        EXPECT_EQ(count, 0u);
    EXPECT_FALSE(analysis.bounds.valid);
    EXPECT_EQ(analysis.bounds.minimum, Point{});
    EXPECT_EQ(analysis.bounds.maximum, Point{});
    EXPECT_EQ(analysis.signedVolume, 0.0);
    EXPECT_EQ(analysis.volume, 0.0);
    EXPECT_TRUE(analysis.issues.empty());
}

TEST(Records, AnalysisOptionsStartAtTheSettingEveryCallerUses)
{
    const MeshAnalysisOptions options;
    EXPECT_TRUE(options.collectIssues);
    EXPECT_EQ(options.maximumIntersectionTests, 20000000u);
    EXPECT_EQ(options.metrics, nullptr);
    EXPECT_FALSE(options.disableBoxIndex);
}

TEST(Records, MovingAnAnalysisTransfersTheIssuesAndCopiesTheRest)
{
    MeshAnalysisResult analysis;
    analysis.boundaryEdges = 2;
    analysis.signedVolume = -3.5;
    analysis.issues = {{MeshIssueKind::BoundaryEdge, 0, 1}, {MeshIssueKind::BoundaryEdge, 1, 2}};

    MeshAnalysisResult moved(std::move(analysis));
    EXPECT_EQ(moved.issues.size(), 2u);
    EXPECT_EQ(moved.boundaryEdges, 2u);
    EXPECT_TRUE(analysis.issues.empty());
    EXPECT_EQ(analysis.boundaryEdges, 2u);
    EXPECT_EQ(analysis.signedVolume, -3.5);

    MeshAnalysisResult assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.issues.size(), 2u);
    EXPECT_EQ(assigned.signedVolume, -3.5);
    EXPECT_TRUE(moved.issues.empty());
}

TEST(Records, NewBooleanResultReadsBackendFailed)
{
    const MeshBooleanResult result;
    EXPECT_EQ(result.error, MeshBooleanError::BackendFailed);
    EXPECT_TRUE(result.mesh.vertices.empty());
    EXPECT_TRUE(result.mesh.triangles.empty());
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(result.sourceAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.operandAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.resultAnalysis, MeshAnalysisResult{});
}

TEST(Records, BooleanErrorNumbersAreFixed)
{
    EXPECT_EQ(static_cast<int>(MeshBooleanError::None), 0);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::SourceInvalid), 1);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::OperandInvalid), 2);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::ResourceLimit), 3);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::BackendFailed), 4);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::ResultRejected), 5);
}

TEST(Records, MovingABooleanResultLeavesEmptySequencesAndMessage)
{
    MeshBooleanResult result;
    result.error = MeshBooleanError::None;
    result.mesh = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
    result.resultAnalysis.issues = {{MeshIssueKind::BoundaryEdge, 0, 1}};
    result.message = "done";

    MeshBooleanResult moved(std::move(result));
    EXPECT_EQ(moved.error, MeshBooleanError::None);
    EXPECT_EQ(moved.mesh.triangles.size(), 1u);
    EXPECT_EQ(moved.resultAnalysis.issues.size(), 1u);
    EXPECT_EQ(moved.message, "done");
    EXPECT_TRUE(result.mesh.vertices.empty());
    EXPECT_TRUE(result.mesh.triangles.empty());
    EXPECT_TRUE(result.resultAnalysis.issues.empty());
    EXPECT_TRUE(result.message.empty());

    MeshBooleanResult assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.message, "done");
    EXPECT_TRUE(moved.message.empty());
    EXPECT_TRUE(moved.mesh.vertices.empty());
}
