// The plain records: initial states and what moving leaves behind.
#include "exchange/mesh_boolean_result.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_analysis.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <utility>
#include <vector>

using namespace ZedirOruveved;

// A fresh analysis starts with the three "good" flags true, so finding a fault can only clear
// them. Every counter, the bounds, both volumes and the issue list start at zero or empty.
TEST(Records, NewAnalysisResultHasThreeTrueFlagsAndNothingElse)
{
    const MeshAnalysisResult analysis;
    EXPECT_TRUE(analysis.verticesFinite);
    EXPECT_TRUE(analysis.indicesValid);
    EXPECT_TRUE(analysis.orientationConsistent);
    EXPECT_FALSE(analysis.resourceLimitExceeded);
    // All the counters are checked in one loop, but a failure here does not say which field it
    // was. The test below tags each value with its name.
    for (std::uint64_t count :
         {analysis.vertexCount, analysis.triangleCount, analysis.nonFiniteVertices, analysis.invalidTriangles,
          analysis.degenerateTriangles, analysis.duplicateTriangles, analysis.boundaryEdges, analysis.nonManifoldEdges,
          analysis.nonManifoldVertices, analysis.selfIntersections, analysis.components,
          analysis.intersectionCandidates, analysis.intersectionTests})
        EXPECT_EQ(count, 0u);
    // Invalid bounds still hold default points, so comparing records field by field does not
    // depend on leftover coordinates.
    EXPECT_FALSE(analysis.bounds.valid);
    EXPECT_EQ(analysis.bounds.minimum, Point{});
    EXPECT_EQ(analysis.bounds.maximum, Point{});
    EXPECT_EQ(analysis.signedVolume, 0.0);
    EXPECT_EQ(analysis.volume, 0.0);
    EXPECT_TRUE(analysis.issues.empty());
}

// By default, options collect issues, allow 20000000 intersection tests, have no metrics sink and
// keep the box index on.
TEST(Records, AnalysisOptionsStartAtTheSettingEveryCallerUses)
{
    const MeshAnalysisOptions options;
    EXPECT_TRUE(options.collectIssues);
    EXPECT_EQ(options.maximumIntersectionTests, 20000000u); // the documented default
    EXPECT_EQ(options.metrics, nullptr);
    EXPECT_FALSE(options.disableBoxIndex);
}

// A move hands the issue vector over and leaves the source's issues empty, while the numeric
// fields are copied and stay in the source. The moved-from object is read on purpose to check
// this.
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

// A new boolean result starts at BackendFailed rather than None, so a result the operation never
// fills does not read as success.
TEST(Records, NewBooleanResultReadsBackendFailed)
{
    const MeshBooleanResult result;
    EXPECT_EQ(result.error, MeshBooleanError::BackendFailed);
    EXPECT_TRUE(result.mesh.vertices.empty());
    EXPECT_TRUE(result.mesh.triangles.empty());
    EXPECT_TRUE(result.message.empty());
    // Each nested analysis equals a default-constructed one, which relies on MeshAnalysisResult
    // having operator==.
    EXPECT_EQ(result.sourceAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.operandAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.resultAnalysis, MeshAnalysisResult{});
}

// This pins every enumerator's number. Inserting or reordering enumerators makes the test fail,
// and any error kept or passed as an integer keeps its meaning only while these numbers stay the
// same.
TEST(Records, BooleanErrorNumbersAreFixed)
{
    EXPECT_EQ(static_cast<int>(MeshBooleanError::None), 0);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::SourceInvalid), 1);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::OperandInvalid), 2);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::ResourceLimit), 3);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::BackendFailed), 4);
    EXPECT_EQ(static_cast<int>(MeshBooleanError::ResultRejected), 5);
}

// Moving a boolean result empties its vertices, triangles, nested issue lists and message, and
// copies the error code.
TEST(Records, MovingABooleanResultLeavesEmptySequencesAndMessage)
{
    MeshBooleanResult result;
    result.error = MeshBooleanError::None;
    // The outer braces hold the vertex list and then the triangle list: one triangle over three
    // vertices.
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
    // After move assignment the source's message and vertices are empty as well.
    EXPECT_TRUE(moved.message.empty());
    EXPECT_TRUE(moved.mesh.vertices.empty());
}

namespace {

// The analysis of a mesh that breaks every rule it can at once: a tetrahedron with one
// face turned, a triangle through it, a duplicate, a degenerate triangle, a non-finite
// vertex that no triangle uses (so the volumes stay numbers that compare equal), and a
// triangle that touches the tetrahedron in one vertex.
MeshAnalysisResult brokenAnalysis()
{
    PrintMesh mesh = TestMeshes::tetrahedron();
    // Swapping two indices reverses the first face's winding, so the edges it shares run the same
    // way as its neighbours' and orientation turns inconsistent.
    std::swap(mesh.triangles[0][1], mesh.triangles[0][2]);
    // base is the index of the first added vertex. The first three added vertices form the
    // crossing triangle, base + 3 is the unused NaN, and base + 4 and base + 5 form the triangle
    // that meets vertex 1.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({0.2, 0.2, -1.0});
    mesh.vertices.push_back({0.2, 0.2, 2.0});
    mesh.vertices.push_back({0.3, 0.25, 0.5});
    mesh.vertices.push_back({std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0});
    mesh.vertices.push_back({2.0, 2.0, 2.0});
    mesh.vertices.push_back({3.0, 2.0, 2.0});
    mesh.triangles.push_back({base, base + 1, base + 2});
    // This copies triangle 1, making a duplicate.
    mesh.triangles.push_back(mesh.triangles[1]);
    // The repeated index 1 makes this triangle degenerate.
    mesh.triangles.push_back({0, 1, 1});
    mesh.triangles.push_back({1, base + 4, base + 5});
    // Default options collect issues, so the issue list comes back non-empty.
    const MeshAnalysisOptions options;
    MeshAnalysisResult analysis = analyzeSource(mesh, options);
    // An index past the end stops the intersection search, and a budget cannot run out on
    // a mesh this small: those findings are set by hand.
    analysis.invalidTriangles = 1;
    analysis.indicesValid = false;
    analysis.resourceLimitExceeded = true;
    return analysis;
}

} // namespace

// Every field of both records is away from its initial value, so a field that a move
// forgets shows as a difference from the original.
TEST(Records, MovingCarriesEveryFieldAndEmptiesOnlyTheSequences)
{
    const MeshAnalysisResult filled = brokenAnalysis();
    const MeshAnalysisResult initial;
    // Each value, flags included, is widened to std::uint64_t so one table checks counts and
    // flags, and the name is streamed into any failure.
    for (const auto& [name, value, initialValue] : std::vector<std::tuple<const char*, std::uint64_t, std::uint64_t>>{
             {"vertexCount", filled.vertexCount, initial.vertexCount},
             {"triangleCount", filled.triangleCount, initial.triangleCount},
             {"nonFiniteVertices", filled.nonFiniteVertices, initial.nonFiniteVertices},
             {"invalidTriangles", filled.invalidTriangles, initial.invalidTriangles},
             {"degenerateTriangles", filled.degenerateTriangles, initial.degenerateTriangles},
             {"duplicateTriangles", filled.duplicateTriangles, initial.duplicateTriangles},
             {"boundaryEdges", filled.boundaryEdges, initial.boundaryEdges},
             {"nonManifoldEdges", filled.nonManifoldEdges, initial.nonManifoldEdges},
             {"nonManifoldVertices", filled.nonManifoldVertices, initial.nonManifoldVertices},
             {"selfIntersections", filled.selfIntersections, initial.selfIntersections},
             {"components", filled.components, initial.components},
             {"intersectionCandidates", filled.intersectionCandidates, initial.intersectionCandidates},
             {"intersectionTests", filled.intersectionTests, initial.intersectionTests},
             {"verticesFinite", filled.verticesFinite, initial.verticesFinite},
             {"indicesValid", filled.indicesValid, initial.indicesValid},
             {"orientationConsistent", filled.orientationConsistent, initial.orientationConsistent},
             {"resourceLimitExceeded", filled.resourceLimitExceeded, initial.resourceLimitExceeded},
             {"bounds.valid", filled.bounds.valid, initial.bounds.valid},
         })
        EXPECT_NE(value, initialValue) << name;
    // Points and doubles do not fit the integer table, so they are compared one by one.
    EXPECT_NE(filled.bounds.minimum, initial.bounds.minimum);
    EXPECT_NE(filled.bounds.maximum, initial.bounds.maximum);
    EXPECT_NE(filled.signedVolume, initial.signedVolume);
    EXPECT_NE(filled.volume, initial.volume);
    EXPECT_FALSE(filled.issues.empty());

    // The expected moved-from state is a copy with only the issues cleared, so operator== checks
    // that every other field stays behind unchanged.
    MeshAnalysisResult emptied = filled; // what a moved-from analysis promises to hold
    emptied.issues.clear();
    {
        // The move works on a copy, so filled stays intact as the expected value.
        MeshAnalysisResult original = filled;
        const MeshAnalysisResult constructed(std::move(original));
        EXPECT_EQ(constructed, filled);
        EXPECT_EQ(original, emptied);
        MeshAnalysisResult assigned;
        // Refilling original restores the full state, so move assignment is tested from the same
        // starting point as move construction.
        original = filled;
        assigned = std::move(original);
        EXPECT_EQ(assigned, filled);
        EXPECT_EQ(original, emptied);
    }

    MeshBooleanResult full;
    full.error = MeshBooleanError::ResultRejected;
    full.mesh = TestMeshes::tetrahedron();
    full.sourceAnalysis = filled;
    full.operandAnalysis = filled;
    // Different component counts make the three analyses distinct, so a move that swapped one
    // analysis for another would show.
    full.operandAnalysis.components += 1;
    full.resultAnalysis = filled;
    full.resultAnalysis.components += 2;
    full.message = "MCUT result: mesh is open";
    // The expected leftover keeps the error and every analysis field except the issues, while the
    // mesh becomes an empty PrintMesh and the message is cleared.
    MeshBooleanResult left = full; // what a moved-from result promises to hold
    left.mesh = PrintMesh();
    left.message.clear();
    for (MeshAnalysisResult* analysis : {&left.sourceAnalysis, &left.operandAnalysis, &left.resultAnalysis})
        analysis->issues.clear();
    {
        MeshBooleanResult original = full;
        const MeshBooleanResult constructed(std::move(original));
        EXPECT_EQ(constructed, full);
        EXPECT_EQ(original, left);
        MeshBooleanResult assigned;
        original = full;
        assigned = std::move(original);
        EXPECT_EQ(assigned, full);
        EXPECT_EQ(original, left);
    }
}
