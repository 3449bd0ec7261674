// The acceptance rules as one table: each case breaks some rules, and the first rule
// in rule order decides.
#include "geometry/mesh_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ZedirOruveved;

namespace {

// The analysis of a closed, clean, single-shell, outward-wound mesh.
MeshAnalysisResult acceptable()
{
    // Only the vertex and triangle counts, the component count and the volumes are set; every
    // other field keeps its default, which must already pass each rule for the "nothing wrong"
    // case to be Accepted. The numbers are those of a tetrahedron with three unit legs at one
    // corner: 4 vertices, 4 faces, volume 1/6.
    MeshAnalysisResult analysis;
    analysis.vertexCount = 4;
    analysis.triangleCount = 4;
    analysis.components = 1;
    analysis.signedVolume = 1.0 / 6.0;
    analysis.volume = 1.0 / 6.0;
    return analysis;
}

// One row of the table: breakIt takes a fresh acceptable analysis and breaks one rule or more, and
// code and message are the verdict that exactly one rule, the earliest broken, must produce.
struct RuleCase {
    const char* name;
    std::function<void(MeshAnalysisResult&)> breakIt;
    MeshValidationCode code;
    const char* message;
};

// Read in order, the rows give the rule order: resource limit, empty, non-finite, invalid indices,
// degenerate, duplicate, open, non-manifold edges, non-manifold vertices, self-intersection,
// component count, orientation, volume. Most rows break one rule together with a later one, so a
// swap of two neighbouring checks fails a row.
const RuleCase ruleCases[] = {
    {"nothing wrong", [](MeshAnalysisResult&) {}, MeshValidationCode::Accepted, ""},
    {"limit beats everything",
     [](MeshAnalysisResult& a) {
         // Resetting to the default also zeroes the counts, so this analysis is empty as well, and
         // the limit must still win over emptiness.
         a = MeshAnalysisResult{};
         a.resourceLimitExceeded = true;
         a.verticesFinite = a.indicesValid = a.orientationConsistent = false;
         a.degenerateTriangles = a.duplicateTriangles = a.boundaryEdges = a.selfIntersections = 1;
         a.signedVolume = -1;
     },
     MeshValidationCode::AnalysisLimitExceeded, "mesh analysis resource limit exceeded"},
    {"default analysis", [](MeshAnalysisResult& a) { a = MeshAnalysisResult{}; }, MeshValidationCode::Empty,
     "mesh is empty"},
    {"vertices but no triangles",
     [](MeshAnalysisResult& a) {
         // Four vertices are left, so emptiness goes by the triangle count, and it is checked
         // before vertex finiteness.
         a.triangleCount = 0;
         a.verticesFinite = false;
     },
     MeshValidationCode::Empty, "mesh is empty"},
    {"non-finite before invalid", [](MeshAnalysisResult& a) { a.verticesFinite = a.indicesValid = false; },
     MeshValidationCode::NonFiniteVertices, "mesh has non-finite vertices"},
    {"invalid before degenerate",
     [](MeshAnalysisResult& a) {
         a.indicesValid = false;
         a.degenerateTriangles = 1;
     },
     MeshValidationCode::InvalidIndices, "mesh has invalid indices"},
    {"degenerate before duplicate", [](MeshAnalysisResult& a) { a.degenerateTriangles = a.duplicateTriangles = 1; },
     MeshValidationCode::DegenerateFaces, "mesh has degenerate faces"},
    {"duplicate before open", [](MeshAnalysisResult& a) { a.duplicateTriangles = a.boundaryEdges = 2; },
     MeshValidationCode::DuplicateFaces, "mesh has duplicate faces"},
    {"open before self-intersecting", [](MeshAnalysisResult& a) { a.boundaryEdges = a.selfIntersections = 3; },
     MeshValidationCode::Open, "mesh is open"},
    {"non-manifold edge before vertex", [](MeshAnalysisResult& a) { a.nonManifoldEdges = a.nonManifoldVertices = 1; },
     MeshValidationCode::NonManifoldEdges, "mesh has non-manifold edges"},
    {"non-manifold vertex before self-intersecting",
     [](MeshAnalysisResult& a) { a.nonManifoldVertices = a.selfIntersections = 1; },
     MeshValidationCode::NonManifoldVertices, "mesh has non-manifold vertices"},
    {"self-intersecting before components",
     [](MeshAnalysisResult& a) {
         // Two shells plus a self-intersection: the intersection check comes first.
         a.selfIntersections = 1;
         a.components = 2;
     },
     MeshValidationCode::SelfIntersecting, "mesh self-intersects"},
    {"two components before orientation",
     [](MeshAnalysisResult& a) {
         // Zero components fail the same rule as two, as the next row shows.
         a.components = 2;
         a.orientationConsistent = false;
     },
     MeshValidationCode::ComponentCount, "mesh must have exactly one component"},
    {"no component", [](MeshAnalysisResult& a) { a.components = 0; }, MeshValidationCode::ComponentCount,
     "mesh must have exactly one component"},
    {"orientation before volume",
     [](MeshAnalysisResult& a) {
         // Both the orientation flag and a negative volume are broken; orientation is reported.
         a.orientationConsistent = false;
         a.signedVolume = -1;
     },
     MeshValidationCode::InconsistentOrientation, "mesh orientation is inconsistent"},
    {"inward wound", [](MeshAnalysisResult& a) { a.signedVolume = -1.0 / 6.0; }, MeshValidationCode::NonPositiveVolume,
     "mesh volume must be positive"},
    {"zero volume", [](MeshAnalysisResult& a) { a.signedVolume = 0.0; }, MeshValidationCode::NonPositiveVolume,
     "mesh volume must be positive"},
    {"NaN volume passes", [](MeshAnalysisResult& a) { a.signedVolume = std::numeric_limits<double>::quiet_NaN(); },
     MeshValidationCode::Accepted, ""},
};

} // namespace

// Runs every table row against both validators.
TEST(AcceptanceRules, FirstFailingRuleDecidesWithItsExactMessage)
{
    for (const RuleCase& rule : ruleCases) {
        SCOPED_TRACE(rule.name);
        // A fresh analysis on each pass, so one row's breakage cannot leak into the next row.
        MeshAnalysisResult analysis = acceptable();
        rule.breakIt(analysis);
        // The message is compared as well as the code, so rewording a message breaks this test.
        const MeshValidationResult verdict = validateBooleanOperand(analysis);
        EXPECT_EQ(verdict.code, rule.code);
        EXPECT_EQ(verdict.message, rule.message);

        // Without the flag the prepared-mesh verdict is the operand verdict in every case.
        const MeshValidationResult prepared = validatePreparedMesh(analysis, false);
        // With the flag off, the prepared-mesh validator must match the operand validator, so both
        // keep the same rule order.
        EXPECT_EQ(prepared.code, verdict.code);
        EXPECT_EQ(prepared.message, verdict.message);
    }
}

TEST(AcceptanceRules, PreparedMeshMayHaveSeveralComponents)
{
    // Breaks the component rule together with the later orientation rule.
    MeshAnalysisResult analysis = acceptable();
    analysis.components = 2;
    analysis.orientationConsistent = false; // rule 12 is never reached once components pass
    const MeshValidationResult prepared = validatePreparedMesh(analysis, true);
    // With the flag on, two components and an inconsistent orientation still give Accepted with an
    // empty message.
    EXPECT_EQ(prepared.code, MeshValidationCode::Accepted);
    EXPECT_TRUE(prepared.message.empty());

    analysis.selfIntersections = 1; // the flag excuses only the component count
    // Self-intersection comes before the component rule, so the flag does not hide it.
    EXPECT_EQ(validatePreparedMesh(analysis, true).code, MeshValidationCode::SelfIntersecting);
}
