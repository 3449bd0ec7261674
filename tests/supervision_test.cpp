// The parent's supervision of a worker run, with the real worker for the main paths and
// with stand-ins that misbehave on purpose for the faults. After every test no workspace
// is left in the (private) temporary directory and no child process is left running.
#include "boolean/boolean_messages.h"
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "support/process_sandbox.h"
#include "support/test_meshes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace ZedirOruveved;

namespace {

// Tests how the Boolean service supervises a separate worker process. Results from the real worker
// are compared field by field with the same calls run in this process. Worker programs started in
// named modes exit with codes, crash, hang, flood their output, grow their memory, refuse or send
// malformed answers, and each must map to one error and one exact message. isolatedService builds
// a worker-backed service for a given program and deadline. expectEarlyFailure checks that a
// failure carries no mesh and three default analyses. Every test runs under the Supervision
// fixture.
McutMeshBooleanService isolatedService(const QString& workerProgram, std::int32_t deadlineMs = 20000)
{
    return McutMeshBooleanService(workerProgram, deadlineMs, booleanMemoryLimitBytes, true);
}

// A failure before the parent's re-analysis: the error, the message, and nothing else.
void expectEarlyFailure(const MeshBooleanResult& result, MeshBooleanError error, const std::string& message)
{
    EXPECT_EQ(result.error, error);
    EXPECT_EQ(result.message, message);
    // An early failure must leave the mesh empty and all three analyses equal to a
    // default-constructed MeshAnalysisResult, so a run that analysed anything before failing does
    // not pass here.
    EXPECT_TRUE(result.mesh.vertices.empty());
    EXPECT_TRUE(result.mesh.triangles.empty());
    EXPECT_EQ(result.sourceAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.operandAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.resultAnalysis, MeshAnalysisResult{});
}

// Adds nothing to ProcessSandbox::LeavesNothingBehind; it only gives every test in this file one
// fixture to run under.
class Supervision : public ProcessSandbox::LeavesNothingBehind {};

TEST_F(Supervision, MatchesTheInProcessBooleanWithTheRealWorker)
{
    // An empty worker program starts the real worker beside the test executable.
    McutMeshBooleanService isolated = isolatedService(QString());
    // Takes the same empty program and memory limit as the isolated service, but false as the last
    // argument and a 30000 ms deadline, so it gives the reference answer computed in this process.
    McutMeshBooleanService inProcess(QString(), 30000, booleanMemoryLimitBytes, false);
    const struct {
        const char* name;
        PrintMesh source;
        PrintMesh operand;
        bool subtract;
    } cases[] = {
        {"cube and shifted cube", TestMeshes::unitCube(), TestMeshes::shiftedUnitCube(), false},
        {"cube minus shifted cube", TestMeshes::unitCube(), TestMeshes::shiftedUnitCube(), true},
        {"two spheres", TestMeshes::icosphere(2), TestMeshes::icosphere(2, 1.0, {0.7, 0.2, 0.1}), false},
        {"cube minus cylinder", TestMeshes::box({-1, -1, -1}, {1, 1, 1}), TestMeshes::cylinder(24, 0.5, -2, 2), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The in-process answer is computed first, and every field of the worker's answer is then
        // compared with it, so any change the round trip makes to the mesh, the message or any
        // analysis fails the case.
        const MeshBooleanResult expected = testCase.subtract ? inProcess.subtract(testCase.source, testCase.operand)
                                                             : inProcess.unite(testCase.source, testCase.operand);
        const MeshBooleanResult result = testCase.subtract ? isolated.subtract(testCase.source, testCase.operand)
                                                           : isolated.unite(testCase.source, testCase.operand);
        // ASSERT rather than EXPECT: if the reference run itself failed there is nothing
        // meaningful to compare, so the whole test stops at that case.
        ASSERT_EQ(expected.error, MeshBooleanError::None) << expected.message;
        EXPECT_EQ(result.error, MeshBooleanError::None);
        EXPECT_EQ(result.message, expected.message);
        EXPECT_EQ(result.mesh, expected.mesh);
        EXPECT_EQ(result.sourceAnalysis, expected.sourceAnalysis);
        EXPECT_EQ(result.operandAnalysis, expected.operandAnalysis);
        EXPECT_EQ(result.resultAnalysis, expected.resultAnalysis);
    }
}

// In a worker the operands' analyses are not a step of their own: the observer hears of
// the Boolean once the worker runs and of the result's analysis once a mesh came back,
// for the plain calls (format 1) and the extended ones (format 2) alike.
TEST_F(Supervision, TellsTheStepObserverOfTheWorkersSteps)
{
    // A run that got a mesh back reports exactly these two steps in this order; the refused case
    // below expects only the first, because no mesh came back to analyse.
    const std::vector<BooleanStep> workerSteps{BooleanStep::Boolean, BooleanStep::AnalysingResult};
    const struct {
        const char* name;
        BooleanOperationKind operation;
        bool acceptShells;
        PrintMesh source;
        std::vector<BooleanStep> steps;
    } cases[] = {
        {"union", BooleanOperationKind::Union, false, TestMeshes::unitCube(), workerSteps},
        {"intersection", BooleanOperationKind::Intersection, false, TestMeshes::unitCube(), workerSteps},
        {"difference with shells", BooleanOperationKind::Difference, true, TestMeshes::unitCube(), workerSteps},
        {"source refused by the worker",
         BooleanOperationKind::Union,
         false,
         TestMeshes::openBox(),
         {BooleanStep::Boolean}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<BooleanStep> seen;
        McutServiceConfiguration configuration;
        configuration.isolated = true;
        configuration.acceptShells = testCase.acceptShells;
        // The observer only appends, so seen holds every reported step in order and the comparison
        // below also catches duplicates or extra steps.
        configuration.stepObserver = [&seen](BooleanStep step) { seen.push_back(step); };
        McutMeshBooleanService service(configuration);
        const PrintMesh operand = TestMeshes::shiftedUnitCube();
        // The operation kind picks which public call runs; the operand is always the shifted cube,
        // so only the source and the shell setting differ between cases.
        switch (testCase.operation) {
        case BooleanOperationKind::Union:
            service.unite(testCase.source, operand);
            break;
        case BooleanOperationKind::Difference:
            service.subtract(testCase.source, operand);
            break;
        case BooleanOperationKind::Intersection:
            service.intersect(testCase.source, operand);
            break;
        }
        EXPECT_EQ(seen, testCase.steps);
    }
}

TEST_F(Supervision, PassesAWorkerRefusalThroughWithItsMessage)
{
    McutMeshBooleanService real = isolatedService(QString());
    // The real worker refuses whichever operand is open, and the error and the message prefix tell
    // which one: an open source gives SourceInvalid, an open operand OperandInvalid.
    expectEarlyFailure(real.unite(TestMeshes::openBox(), TestMeshes::unitCube()), MeshBooleanError::SourceInvalid,
                       "Boolean source: mesh is open");
    expectEarlyFailure(real.subtract(TestMeshes::unitCube(), TestMeshes::openBox()), MeshBooleanError::OperandInvalid,
                       "Boolean passage: mesh is open");

    // A message beyond ASCII arrives as the same UTF-8 text.
    McutMeshBooleanService refusing = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("refuse")));
    // The expected text is split into two literals because a hex escape absorbs every following
    // hex digit, so writing the f in the same literal would make it part of the escape; the bytes
    // must arrive unchanged.
    expectEarlyFailure(refusing.unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()),
                       MeshBooleanError::OperandInvalid,
                       "Boolean passage: r\xc3\xa9"
                       "fus\xc3\xa9 \xe2\x9c\x97");
}

TEST_F(Supervision, MapsEachMisbehavingWorkerToItsOutcome)
{
    // Exit codes 2 to 8 and 255 each yield a message carrying that code. No output and too much
    // output share one message, a bad status another, and a bad mesh body a third. Every case
    // gives BackendFailed.
    const struct {
        const char* mode;
        MeshBooleanError error;
        std::string message;
    } cases[] = {
        {"exit-2", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(2)},
        {"exit-3", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(3)},
        {"exit-4", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(4)},
        {"exit-5", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(5)},
        {"exit-6", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(6)},
        {"exit-7", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(7)},
        {"exit-8", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(8)},
        {"exit-255", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(255)},
        // A correct-looking output is not believed behind a non-zero exit.
        {"echo-exit-5", MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(5)},
        {"silent", MeshBooleanError::BackendFailed, "MCUT worker result missing or excessive."},
        {"oversized", MeshBooleanError::BackendFailed, "MCUT worker result missing or excessive."},
        {"status-6", MeshBooleanError::BackendFailed, "Malformed MCUT worker result."},
        {"status-negative", MeshBooleanError::BackendFailed, "Malformed MCUT worker result."},
        {"empty-mesh", MeshBooleanError::BackendFailed, "Malformed MCUT worker mesh."},
        {"trailing-byte", MeshBooleanError::BackendFailed, "Malformed MCUT worker mesh."},
    };
    // A fresh service is built for each mode, and both unite and subtract are checked, so the
    // mapping does not depend on which operation was asked for.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.mode);
        McutMeshBooleanService service =
            isolatedService(ProcessSandbox::standInProgram(QString::fromLatin1(testCase.mode)));
        expectEarlyFailure(service.unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()), testCase.error,
                           testCase.message);
        expectEarlyFailure(service.subtract(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()), testCase.error,
                           testCase.message);
    }
}

// What the worker prints (MCUT prints a notice at every dispatch) is not read, kept or
// passed on: a worker that floods both streams still delivers within the deadline.
TEST_F(Supervision, IgnoresWhatTheWorkerPrints)
{
    // The deadline is cut to 10000 ms, so a parent that stalled on the flooded output pipes would
    // turn into a timeout instead of a success.
    McutMeshBooleanService noisy = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("noisy-echo")), 10000);
    const MeshBooleanResult result = noisy.unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube());
    EXPECT_EQ(result.error, MeshBooleanError::None) << result.message;
    EXPECT_EQ(result.message, "Echoed by the stand-in: \xc3\xbc");
    // In this mode the source comes back as the result, so the unit cube given as source is the
    // expected mesh.
    EXPECT_EQ(result.mesh, TestMeshes::unitCube());
}

TEST_F(Supervision, ReportsACrashedWorkerWithTheCodeThePlatformGives)
{
    // Only a parsable exit code is required, not a particular one, because an abort and a segfault
    // surface with different codes on different platforms.
    for (const char* mode : {"abort", "segfault"}) {
        SCOPED_TRACE(mode);
        McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QString::fromLatin1(mode)));
        const MeshBooleanResult result = service.unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube());
        EXPECT_EQ(result.error, MeshBooleanError::BackendFailed);
        EXPECT_TRUE(ProcessSandbox::reportedExitCode(result.message).has_value()) << result.message;
        EXPECT_TRUE(result.mesh.triangles.empty());
    }
}

TEST_F(Supervision, ContainsAMemoryBlowUpUnderTheCap)
{
    // The test is skipped rather than run, because under that build the memory cap itself would
    // make the worker fail for another reason.
    if (ProcessSandbox::addressSanitizerBuild())
        GTEST_SKIP() << "the address-space cap cannot coexist with AddressSanitizer's shadow memory";
    // With booleanMemoryLimitBytes as the cap, the growing worker must end with exit code 8 and no
    // mesh.
    McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("blowup")));
    expectEarlyFailure(service.unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()),
                       MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(8));

    // A raised cap is the worker's new bound: it gets to about 1 GiB (exit 11 if it were
    // still held to 512 MiB), and no further.
    McutServiceConfiguration raised;
    raised.workerProgram = ProcessSandbox::standInProgram(QStringLiteral("blowup"));
    raised.isolated = true;
    // 1 << 30 is 1,073,741,824 bytes, so the worker now grows further, yet still ends with the
    // same exit code 8 as under the default cap.
    raised.memoryLimitBytes = std::uint64_t{1} << 30;
    McutMeshBooleanService raisedService(raised);
    expectEarlyFailure(raisedService.unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()),
                       MeshBooleanError::BackendFailed, ProcessSandbox::failedWorkerMessage(8));
}

TEST_F(Supervision, KillsAWorkerPastItsDeadline)
{
    McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("hang")), 300);
    QElapsedTimer clock;
    clock.start();
    expectEarlyFailure(service.unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()),
                       MeshBooleanError::ResourceLimit,
                       "MCUT worker exceeded its bounded deadline; terminated without a result.");
    // The run must not end before the 300 ms deadline and must end well within ten times it, so
    // the hanging worker was killed, not waited out.
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 3000);
}

// A caller's cancellation is asked while the worker runs: the worker is killed at once
// (long before its deadline) and the run fails; asked before anything starts, nothing
// starts. Meanwhile the workspace is named after this process, so a stale one is known.
TEST_F(Supervision, StopsAWorkerWhenTheCallerCancels)
{
    McutServiceConfiguration configuration;
    configuration.workerProgram = ProcessSandbox::standInProgram(QStringLiteral("hang"));
    configuration.isolated = true;
    QElapsedTimer clock;
    QStringList workspacesSeen;
    bool workerSeen = false;
    // The parent polls this callback while it works. The first call records the temporary
    // directory's entries, every call notes whether any child process exists, and from 300 ms on
    // it asks to cancel.
    configuration.cancelled = [&] {
        // The snapshot is taken only once, so later calls cannot overwrite the view of the
        // workspace that existed while the run was live.
        if (workspacesSeen.isEmpty())
            workspacesSeen = ProcessSandbox::temporaryEntries();
        workerSeen = workerSeen || !ProcessSandbox::childProcesses().empty();
        return clock.elapsed() >= 300;
    };
    clock.start();
    expectEarlyFailure(
        McutMeshBooleanService(configuration).unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()),
        MeshBooleanError::BackendFailed, std::string(BooleanMessages::workerCancelled));
    EXPECT_GE(clock.elapsed(), 300);
    // The 5000 ms upper bound is far below the default 20000 ms deadline, so the worker was
    // stopped by the cancellation, not by its deadline.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(workerSeen);
    // Exactly one temporary entry must have existed during the run, which is the workspace whose
    // name is checked next.
    ASSERT_EQ(workspacesSeen.size(), 1);
    EXPECT_TRUE(workspacesSeen.front().startsWith(
        QStringLiteral("morvane-boolean-%1-").arg(QCoreApplication::applicationPid())))
        << workspacesSeen.front().toStdString();

    int asked = 0;
    // Returns true on its very first call. An asked count of exactly 1 then shows the callback is
    // consulted once before any start and not again, since nothing else runs.
    configuration.cancelled = [&] { return ++asked > 0; };
    expectEarlyFailure(
        McutMeshBooleanService(configuration).subtract(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()),
        MeshBooleanError::BackendFailed, std::string(BooleanMessages::workerCancelled));
    EXPECT_EQ(asked, 1);
}

TEST_F(Supervision, ClampsTheDeadline)
{
    const QString slow = ProcessSandbox::standInProgram(QStringLiteral("slow-echo"));
    // 0 and below wait 1 ms, far too short for a worker that answers after 400 ms.
    for (const std::int32_t deadline : {0, -5, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(deadline);
        QElapsedTimer clock;
        clock.start();
        expectEarlyFailure(isolatedService(slow, deadline).unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube()),
                           MeshBooleanError::ResourceLimit,
                           "MCUT worker exceeded its bounded deadline; terminated without a result.");
        // The worker answers after 400 ms, so finishing under 390 ms proves each clamped deadline
        // expired before any answer could arrive.
        EXPECT_LT(clock.elapsed(), 390);
    }
    // Above 30,000 the wait is 30,000 ms, not a negative or wrapped-around one.
    const MeshBooleanResult result = isolatedService(slow, 45000).unite(TestMeshes::unitCube(), TestMeshes::unitCube());
    EXPECT_EQ(result.error, MeshBooleanError::None) << result.message;
}

TEST_F(Supervision, JudgesTheReceivedMeshAgainWithoutRepairingIt)
{
    // In this mode the worker sends the source mesh back as its result, so the source given to
    // each call decides exactly what the parent receives.
    McutMeshBooleanService echo = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("echo")));
    const MeshAnalysisOptions options;

    // Accepted: exactly the mesh and the message of "output.bin", and all three analyses.
    const PrintMesh sphere = TestMeshes::icosphere(1);
    const MeshBooleanResult accepted = echo.unite(sphere, TestMeshes::unitCube());
    EXPECT_EQ(accepted.error, MeshBooleanError::None);
    EXPECT_EQ(accepted.message, "Echoed by the stand-in: \xc3\xbc");
    EXPECT_EQ(accepted.mesh, sphere);
    // On success all three analyses are filled: the source and the operand as sent, and the
    // result, which equals the source here.
    EXPECT_EQ(accepted.sourceAnalysis, analyzeSource(sphere, options));
    EXPECT_EQ(accepted.operandAnalysis, analyzeSource(TestMeshes::unitCube(), options));
    EXPECT_EQ(accepted.resultAnalysis, analyzeSource(sphere, options));

    const struct {
        const char* name;
        PrintMesh produced;
        std::string verdict;
    } cases[] = {
        {"wound inwards", TestMeshes::reversed(TestMeshes::unitCube()), "mesh volume must be positive"},
        {"two shells",
         TestMeshes::combined(TestMeshes::unitCube(), TestMeshes::translated(TestMeshes::unitCube(), {3, 0, 0})),
         "mesh must have exactly one component"},
        {"open", TestMeshes::openBox(), "mesh is open"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The produced mesh is passed as the source, so it comes back as the result, and the
        // parent's own re-analysis rejects it with that analysis's verdict.
        const MeshBooleanResult result = echo.subtract(testCase.produced, TestMeshes::unitCube());
        EXPECT_EQ(result.error, MeshBooleanError::ResultRejected);
        EXPECT_EQ(result.message, "Parent rejected MCUT result: " + testCase.verdict);
        // Unlike an early failure, a rejected result keeps all three analyses, but the received
        // mesh itself is dropped and not repaired.
        EXPECT_TRUE(result.mesh.vertices.empty());
        EXPECT_TRUE(result.mesh.triangles.empty());
        EXPECT_EQ(result.sourceAnalysis, analyzeSource(testCase.produced, options));
        EXPECT_EQ(result.operandAnalysis, analyzeSource(TestMeshes::unitCube(), options));
        EXPECT_EQ(result.resultAnalysis, analyzeSource(testCase.produced, options));
    }
}

TEST_F(Supervision, ReportsAWorkerThatCannotStart)
{
    const std::string prefix = "MCUT worker unavailable or memory supervision failed: ";
    McutMeshBooleanService missing = isolatedService(QStringLiteral("/nonexistent/MorvaneMeshBooleanWorker"));
    const MeshBooleanResult result = missing.unite(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube());
    EXPECT_EQ(result.error, MeshBooleanError::BackendFailed);
    // The message must start with the fixed prefix and carry at least one more character, so the
    // process's own error text is appended and not lost.
    EXPECT_TRUE(result.message.starts_with(prefix)) << result.message;
    EXPECT_GT(result.message.size(), prefix.size()) << "the process's own description follows the prefix";
    EXPECT_TRUE(result.mesh.triangles.empty());
}

TEST_F(Supervision, BoundsBothOperandsTogetherBeforeStartingAnything)
{
    // The refusing stand-in answers only if it was started.
    McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("refuse")));
    // Together the two meshes hold 50,000 triangles and 150,000 vertices, exactly at the combined
    // limits. The worker is still started, and its OperandInvalid refusal proves it ran.
    const PrintMesh source = TestMeshes::triangleRow(25000);     // 25,000 triangles, 75,000 vertices
    const PrintMesh operand = TestMeshes::triangleRow(25000, 5); // the same again: exactly at both limits
    EXPECT_EQ(service.unite(source, operand).error, MeshBooleanError::OperandInvalid);

    // Each copy goes one past a single limit: 50,001 triangles in total, or 150,001 vertices, with
    // the other count unchanged.
    PrintMesh oneTriangleMore = operand;
    oneTriangleMore.triangles.push_back({0, 1, 2});
    PrintMesh oneVertexMore = operand;
    oneVertexMore.vertices.push_back({0, 0, 0});
    // Both argument orders must fail with ResourceLimit instead of the worker's refusal, showing
    // the check sums both operands and nothing was started.
    for (const PrintMesh* over : {&oneTriangleMore, &oneVertexMore}) {
        expectEarlyFailure(service.unite(source, *over), MeshBooleanError::ResourceLimit,
                           "MCUT worker input exceeds 50,000 faces / 150,000 vertices; no Boolean started.");
        expectEarlyFailure(service.subtract(*over, source), MeshBooleanError::ResourceLimit,
                           "MCUT worker input exceeds 50,000 faces / 150,000 vertices; no Boolean started.");
    }
}

} // namespace
