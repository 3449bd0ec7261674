// The jobs that need several shells or an intersection, end to end: hollowing, cutting
// into pieces, joining parts that do not touch, keeping the common part. Each runs in
// this process and in the real worker, and its result is judged by our own analysis and
// the multi-shell rule, with exact known volumes.
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_pieces.h"
#include "shells/shell_structure.h"
#include "support/process_sandbox.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

PrintMesh cube(double from, double to)
{
    return box({from, from, from}, {to, to, to});
}

double volumeOf(const PrintMesh& mesh)
{
    return analyzeSource(mesh, MeshAnalysisOptions{}).signedVolume;
}

McutMeshBooleanService service(bool isolated, bool acceptShells)
{
    McutServiceConfiguration configuration;
    configuration.workerProgram = ProcessSandbox::workerProgram();
    configuration.deadlineMs = 30000;
    configuration.isolated = isolated;
    configuration.acceptShells = acceptShells;
    return McutMeshBooleanService(configuration);
}

struct Job {
    const char* name;
    BooleanOperationKind operation;
    PrintMesh a;
    PrintMesh b;
    double volume;      // of the result, exactly
    std::size_t shells; // of the result
    std::size_t pieces; // outermost shells of the result
    const char* successText;
};

const char* const unionText = "MCUT Boolean union independently validated";
const char* const differenceText = "MCUT Boolean difference independently validated";
const char* const intersectionText = "MCUT Boolean intersection independently validated";

std::vector<Job> jobs()
{
    const PrintMesh bigSphere = icosphere(2, 2.0);
    const PrintMesh smallSphere = icosphere(2, 1.0);
    const PrintMesh sphere = icosphere(3, 1.0);
    const PrintMesh twoSlabs = combined(box({1, -1, -1}, {2, 2, 2}), box({3, -1, -1}, {4, 2, 2}));
    return {
        {"hollowed cube", BooleanOperationKind::Difference, cube(0, 4), cube(1, 3), 56.0, 2, 1, differenceText},
        {"hollowed sphere", BooleanOperationKind::Difference, bigSphere, smallSphere,
         volumeOf(bigSphere) - volumeOf(smallSphere), 2, 1, differenceText},
        {"box cut in two by a slab", BooleanOperationKind::Difference, box({0, 0, 0}, {3, 1, 1}),
         box({1, -1, -1}, {2, 2, 2}), 2.0, 2, 2, differenceText},
        {"box cut in three by two slabs", BooleanOperationKind::Difference, box({0, 0, 0}, {5, 1, 1}), twoSlabs, 3.0, 3,
         3, differenceText},
        {"two far cubes united", BooleanOperationKind::Union, unitCube(), translated(unitCube(), {5, 0, 0}), 2.0, 2, 2,
         unionText},
        {"hollowed cube united with a far cube", BooleanOperationKind::Union, hollowed(cube(0, 4), cube(1, 3)),
         translated(unitCube(), {6, 0, 0}), 57.0, 3, 2, unionText},
        {"overlapping cubes", BooleanOperationKind::Intersection, cube(0, 2), cube(1, 3), 1.0, 1, 1, intersectionText},
        // The icosphere is symmetric in the three coordinate planes: one octant is an eighth.
        {"sphere and cube", BooleanOperationKind::Intersection, sphere, box({0, 0, 0}, {2, 2, 2}),
         volumeOf(sphere) / 8.0, 1, 1, intersectionText},
        {"nested: the inner solid", BooleanOperationKind::Intersection, cube(0, 4), box({1, 1, 1}, {2, 3, 2}), 2.0, 1,
         1, intersectionText},
        {"hollowed cube and a box through its cavity", BooleanOperationKind::Intersection,
         hollowed(cube(0, 4), cube(1, 3)), box({-1, 1.5, 1.5}, {5, 2.5, 2.5}), 2.0, 2, 2, intersectionText},
    };
}

// The result as production judges it, then the volume, the shells and the pieces.
void expectJob(const MeshBooleanResult& result, const Job& job)
{
    ASSERT_EQ(result.error, MeshBooleanError::None) << result.message;
    EXPECT_EQ(result.message, job.successText);
    const MeshAnalysisResult analysis = analyzeSource(result.mesh, MeshAnalysisOptions{});
    EXPECT_EQ(validateSolid(result.mesh, analysis, true).code, MeshValidationCode::Accepted);
    EXPECT_NEAR(analysis.signedVolume, job.volume, 1e-9 * job.volume);
    EXPECT_EQ(result.resultAnalysis, analysis);
    const ShellStructure structure = describeShells(result.mesh, analysis);
    EXPECT_EQ(structure.shells.size(), job.shells);
    // The shells the last judgement described come with a result of several, described once.
    EXPECT_EQ(result.resultShells.has_value(), job.shells > 1);
    if (result.resultShells) {
        EXPECT_EQ(*result.resultShells, structure);
    }
    const std::vector<PrintMesh> pieces = splitIntoPieces(result.mesh, structure);
    ASSERT_EQ(pieces.size(), job.pieces);
    double piecesVolume = 0.0;
    for (const PrintMesh& piece : pieces) {
        const MeshAnalysisResult pieceAnalysis = analyzeSource(piece, MeshAnalysisOptions{});
        EXPECT_EQ(validateSolid(piece, pieceAnalysis, true).code, MeshValidationCode::Accepted);
        piecesVolume += pieceAnalysis.signedVolume;
    }
    EXPECT_NEAR(piecesVolume, job.volume, 1e-9 * job.volume);
}

} // namespace

TEST(ShellBooleans, HollowCutJoinAndIntersectWithExactVolumes)
{
    for (const bool isolated : {false, true}) {
        // The request says whether several shells are accepted, whatever the service's
        // configuration says for its shorthand calls.
        McutMeshBooleanService plain = service(isolated, false);
        for (const Job& job : jobs()) {
            SCOPED_TRACE(std::string(job.name) + (isolated ? ", isolated" : ", in process"));
            expectJob(plain.run(job.a, job.b, BooleanRequest{job.operation, true}), job);
        }
    }
}

TEST(ShellBooleans, TheShorthandsTakeTheFlagFromTheConfiguration)
{
    McutMeshBooleanService shells = service(false, true);
    const std::vector<Job> all = jobs();
    expectJob(shells.subtract(all[0].a, all[0].b), all[0]);
    expectJob(shells.unite(all[5].a, all[5].b), all[5]);
    expectJob(shells.intersect(all[9].a, all[9].b), all[9]);
}

TEST(ShellBooleans, WithoutTheFlagSeveralShellsAreRefusedAsEver)
{
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "in process");
        McutMeshBooleanService plain = service(isolated, false);
        const MeshBooleanResult hollowing = plain.subtract(cube(0, 4), cube(1, 3));
        EXPECT_EQ(hollowing.error, MeshBooleanError::ResultRejected);
        // The worker's own pipeline refuses it, and the parent passes its message on.
        EXPECT_EQ(hollowing.message, "MCUT result: mesh must have exactly one component");
        const MeshBooleanResult hollowSource = plain.unite(hollowed(cube(0, 4), cube(1, 3)), unitCube());
        EXPECT_EQ(hollowSource.error, MeshBooleanError::SourceInvalid);
        EXPECT_EQ(hollowSource.message, "Boolean source: mesh must have exactly one component");
        // An intersection of single shells needs no flag.
        const MeshBooleanResult common = plain.intersect(cube(0, 2), cube(1, 3));
        EXPECT_EQ(common.error, MeshBooleanError::None) << common.message;
        EXPECT_NEAR(common.resultAnalysis.signedVolume, 1.0, 1e-12);
    }
}

TEST(ShellBooleans, RefusesWhatTheRuleRefusesWithItsMessage)
{
    struct Refusal {
        const char* name;
        BooleanOperationKind operation;
        PrintMesh a;
        PrintMesh b;
        MeshBooleanError error;
        std::string message;
    };
    const Refusal refusals[] = {
        {"disjoint intersection is empty", BooleanOperationKind::Intersection, unitCube(), cube(5, 6),
         MeshBooleanError::ResultRejected, "MCUT result: intersection is empty; the operands share no volume"},
        {"an open clip", BooleanOperationKind::Intersection, cube(0, 2), openBox(), MeshBooleanError::OperandInvalid,
         "Boolean clip: mesh is open"},
        {"a cavity wound outward", BooleanOperationKind::Union, combined(cube(0, 4), cube(1, 3)), unitCube(),
         MeshBooleanError::SourceInvalid, "Boolean source: shell 2 of 2 is inside out"},
        {"a passage of two touching boxes", BooleanOperationKind::Difference, cube(-1, 5),
         combined(unitCube(), cube(1, 2)), MeshBooleanError::OperandInvalid,
         "Boolean passage: shells 1 and 2 of 2 touch or cross"},
    };
    for (const bool isolated : {false, true}) {
        McutMeshBooleanService shells = service(isolated, true);
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(std::string(refusal.name) + (isolated ? ", isolated" : ", in process"));
            const MeshBooleanResult result = shells.run(refusal.a, refusal.b, shells.requestFor(refusal.operation));
            EXPECT_EQ(result.error, refusal.error);
            EXPECT_EQ(result.message, refusal.message);
            EXPECT_TRUE(result.mesh.triangles.empty());
        }
    }
}

// In process the operands' judgements come with the result as a fresh judgement makes
// them, shells included, and a Boolean of many hands each operand's on in its trace, the
// refused operand's too; a reader of the result need not judge them again. The worker's
// judgements stay in the worker.
TEST(ShellBooleans, TheOperandsJudgementsComeWithTheResult)
{
    const auto fresh = [](const PrintMesh& mesh) {
        return judgeSolid(mesh, analyzeSource(mesh, MeshAnalysisOptions{}), true);
    };
    McutMeshBooleanService shells = service(false, true);
    const PrintMesh hollow = hollowed(cube(0, 4), cube(1, 3));
    const PrintMesh far = translated(unitCube(), {6, 0, 0});
    const MeshBooleanResult joined = shells.unite(hollow, far);
    ASSERT_EQ(joined.error, MeshBooleanError::None) << joined.message;
    ASSERT_TRUE(joined.sourceJudgement && joined.sourceJudgement->shells && joined.operandJudgement);
    EXPECT_EQ(*joined.sourceJudgement->shells, describeShells(hollow, joined.sourceAnalysis));
    EXPECT_EQ(*joined.sourceJudgement, fresh(hollow));
    EXPECT_EQ(*joined.operandJudgement, fresh(far));

    const PrintMesh insideOut = combined(cube(0, 4), cube(1, 3));
    const MeshBooleanResult refused = shells.unite(insideOut, far);
    ASSERT_EQ(refused.error, MeshBooleanError::SourceInvalid);
    ASSERT_TRUE(refused.sourceJudgement);
    EXPECT_EQ(*refused.sourceJudgement, fresh(insideOut));
    EXPECT_FALSE(refused.operandJudgement); // the rules stopped at the source

    const std::vector<PrintMesh> three{hollow, far, translated(openBox(), {10, 0, 0})};
    BooleanSequenceTrace trace;
    const MeshBooleanResult many = shells.uniteAll(three, {}, &trace);
    ASSERT_EQ(many.error, MeshBooleanError::OperandInvalid) << many.message;
    ASSERT_EQ(trace.operandJudgements.size(), three.size());
    // The step that refused the open box judged it; an operand of no step begun was not
    // judged, since the first refusal ends the Boolean.
    EXPECT_TRUE(trace.operandJudgements[2] && trace.operandAnalysed[2]);
    for (std::size_t k = 0; k < three.size(); ++k) {
        SCOPED_TRACE(k);
        if (trace.operandJudgements[k]) {
            EXPECT_TRUE(trace.operandAnalysed[k]);
            EXPECT_EQ(*trace.operandJudgements[k], fresh(three[k]));
        }
    }

    EXPECT_FALSE(service(true, true).unite(hollow, far).sourceJudgement);
}

TEST(ShellBooleans, ThePlainCallsStillWriteFormatOne)
{
    // The stand-in answers with the first six bytes of the "input.bin" it was given.
    struct HeadCase {
        const char* name;
        bool acceptShells;
        BooleanOperationKind operation;
        const char* head;
    };
    const HeadCase cases[] = {
        {"union", false, BooleanOperationKind::Union, "00 00 00 01 00 00"},
        {"difference", false, BooleanOperationKind::Difference, "00 00 00 01 01 00"},
        {"intersection", false, BooleanOperationKind::Intersection, "00 00 00 02 02 00"},
        {"union of shells", true, BooleanOperationKind::Union, "00 00 00 02 00 01"},
        {"difference of shells", true, BooleanOperationKind::Difference, "00 00 00 02 01 01"},
        {"intersection of shells", true, BooleanOperationKind::Intersection, "00 00 00 02 02 01"},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        McutServiceConfiguration configuration;
        configuration.workerProgram = ProcessSandbox::standInProgram(QStringLiteral("input-head"));
        configuration.isolated = true;
        configuration.acceptShells = c.acceptShells;
        McutMeshBooleanService standIn(configuration);
        const MeshBooleanResult result = standIn.run(unitCube(), tetrahedron(), standIn.requestFor(c.operation));
        EXPECT_EQ(result.error, MeshBooleanError::OperandInvalid);
        EXPECT_EQ(result.message, c.head);
    }
}
