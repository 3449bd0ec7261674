// The parent's supervision of a worker run, with the real worker for the main paths and
// with stand-ins that misbehave on purpose for the faults. After every test no workspace
// is left in the (private) temporary directory and no child process is left running.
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

using namespace ZedirOruveved;

namespace {

const std::string exitMessageHead = "MCUT worker failed (exit ";
const std::string exitMessageTail = "); backend crash or resource limit contained; no result accepted.";

McutMeshBooleanService isolatedService(const QString& workerProgram, std::int32_t deadlineMs = 20000)
{
    return McutMeshBooleanService(workerProgram, deadlineMs, 536870912, true);
}

PrintMesh cube()
{
    return TestMeshes::unitCube();
}

PrintMesh shiftedCube()
{
    return TestMeshes::translated(TestMeshes::unitCube(), {0.5, 0.5, 0.5});
}

// `count` separate right triangles in a row: cheap to send, refused by any judgement.
PrintMesh triangleRow(std::uint32_t count, double y = 0.0)
{
    PrintMesh mesh;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double x = 2.0 * i;
        mesh.vertices.insert(mesh.vertices.end(), {{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}});
        mesh.triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    return mesh;
}

// A failure before the parent's re-analysis: the error, the message, and nothing else.
void expectEarlyFailure(const MeshBooleanResult& result, MeshBooleanError error, const std::string& message)
{
    EXPECT_EQ(result.error, error);
    EXPECT_EQ(result.message, message);
    EXPECT_TRUE(result.mesh.vertices.empty());
    EXPECT_TRUE(result.mesh.triangles.empty());
    EXPECT_EQ(result.sourceAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.operandAnalysis, MeshAnalysisResult{});
    EXPECT_EQ(result.resultAnalysis, MeshAnalysisResult{});
}

// The exit code inside the failed-worker message, or nullopt when the message is another.
std::optional<long> reportedExitCode(const std::string& message)
{
    if (!message.starts_with(exitMessageHead) || !message.ends_with(exitMessageTail))
        return std::nullopt;
    const std::string code =
        message.substr(exitMessageHead.size(), message.size() - exitMessageHead.size() - exitMessageTail.size());
    std::size_t used = 0;
    const long value = std::stol(code, &used);
    return used == code.size() ? std::optional<long>(value) : std::nullopt;
}

class Supervision : public testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(ProcessSandbox::temporaryEntries().empty())
            << "left behind: " << ProcessSandbox::temporaryEntries().join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(ProcessSandbox::childProcesses().empty());
    }
};

TEST_F(Supervision, MatchesTheInProcessBooleanWithTheRealWorker)
{
    // An empty worker program starts the real worker beside the test executable.
    McutMeshBooleanService isolated = isolatedService(QString());
    McutMeshBooleanService inProcess(QString(), 30000, 536870912, false);
    const struct {
        const char* name;
        PrintMesh source;
        PrintMesh operand;
        bool subtract;
    } cases[] = {
        {"cube and shifted cube", cube(), shiftedCube(), false},
        {"cube minus shifted cube", cube(), shiftedCube(), true},
        {"two spheres", TestMeshes::icosphere(2), TestMeshes::icosphere(2, 1.0, {0.7, 0.2, 0.1}), false},
        {"cube minus cylinder", TestMeshes::box({-1, -1, -1}, {1, 1, 1}), TestMeshes::cylinder(24, 0.5, -2, 2), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const MeshBooleanResult expected = testCase.subtract ? inProcess.subtract(testCase.source, testCase.operand)
                                                             : inProcess.unite(testCase.source, testCase.operand);
        const MeshBooleanResult result = testCase.subtract ? isolated.subtract(testCase.source, testCase.operand)
                                                           : isolated.unite(testCase.source, testCase.operand);
        ASSERT_EQ(expected.error, MeshBooleanError::None) << expected.message;
        EXPECT_EQ(result.error, MeshBooleanError::None);
        EXPECT_EQ(result.message, expected.message);
        EXPECT_EQ(result.mesh, expected.mesh);
        EXPECT_EQ(result.sourceAnalysis, expected.sourceAnalysis);
        EXPECT_EQ(result.operandAnalysis, expected.operandAnalysis);
        EXPECT_EQ(result.resultAnalysis, expected.resultAnalysis);
    }
}

TEST_F(Supervision, PassesAWorkerRefusalThroughWithItsMessage)
{
    McutMeshBooleanService real = isolatedService(QString());
    expectEarlyFailure(real.unite(TestMeshes::openBox(), cube()), MeshBooleanError::SourceInvalid,
                       "Boolean source: mesh is open");
    expectEarlyFailure(real.subtract(cube(), TestMeshes::openBox()), MeshBooleanError::OperandInvalid,
                       "Boolean passage: mesh is open");

    // A message beyond ASCII arrives as the same UTF-8 text.
    McutMeshBooleanService refusing = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("refuse")));
    expectEarlyFailure(refusing.unite(cube(), shiftedCube()), MeshBooleanError::OperandInvalid,
                       "Boolean passage: r\xc3\xa9" "fus\xc3\xa9 \xe2\x9c\x97");
}

TEST_F(Supervision, MapsEachMisbehavingWorkerToItsOutcome)
{
    const struct {
        const char* mode;
        MeshBooleanError error;
        std::string message;
    } cases[] = {
        {"exit-2", MeshBooleanError::BackendFailed, exitMessageHead + "2" + exitMessageTail},
        {"exit-3", MeshBooleanError::BackendFailed, exitMessageHead + "3" + exitMessageTail},
        {"exit-4", MeshBooleanError::BackendFailed, exitMessageHead + "4" + exitMessageTail},
        {"exit-5", MeshBooleanError::BackendFailed, exitMessageHead + "5" + exitMessageTail},
        {"exit-6", MeshBooleanError::BackendFailed, exitMessageHead + "6" + exitMessageTail},
        {"exit-7", MeshBooleanError::BackendFailed, exitMessageHead + "7" + exitMessageTail},
        {"exit-8", MeshBooleanError::BackendFailed, exitMessageHead + "8" + exitMessageTail},
        {"exit-255", MeshBooleanError::BackendFailed, exitMessageHead + "255" + exitMessageTail},
        // A correct-looking output is not believed behind a non-zero exit.
        {"echo-exit-5", MeshBooleanError::BackendFailed, exitMessageHead + "5" + exitMessageTail},
        {"silent", MeshBooleanError::BackendFailed, "MCUT worker result missing or excessive."},
        {"oversized", MeshBooleanError::BackendFailed, "MCUT worker result missing or excessive."},
        {"status-6", MeshBooleanError::BackendFailed, "Malformed MCUT worker result."},
        {"status-negative", MeshBooleanError::BackendFailed, "Malformed MCUT worker result."},
        {"empty-mesh", MeshBooleanError::BackendFailed, "Malformed MCUT worker mesh."},
        {"trailing-byte", MeshBooleanError::BackendFailed, "Malformed MCUT worker mesh."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.mode);
        McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QString::fromLatin1(testCase.mode)));
        expectEarlyFailure(service.unite(cube(), shiftedCube()), testCase.error, testCase.message);
        expectEarlyFailure(service.subtract(cube(), shiftedCube()), testCase.error, testCase.message);
    }
}

TEST_F(Supervision, ReportsACrashedWorkerWithTheCodeThePlatformGives)
{
    for (const char* mode : {"abort", "segfault"}) {
        SCOPED_TRACE(mode);
        McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QString::fromLatin1(mode)));
        const MeshBooleanResult result = service.unite(cube(), shiftedCube());
        EXPECT_EQ(result.error, MeshBooleanError::BackendFailed);
        EXPECT_TRUE(reportedExitCode(result.message).has_value()) << result.message;
        EXPECT_TRUE(result.mesh.triangles.empty());
    }
}

TEST_F(Supervision, ContainsAMemoryBlowUpUnderTheCap)
{
    if (ProcessSandbox::addressSanitizerBuild())
        GTEST_SKIP() << "the address-space cap cannot coexist with AddressSanitizer's shadow memory";
    McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("blowup")));
    expectEarlyFailure(service.unite(cube(), shiftedCube()), MeshBooleanError::BackendFailed,
                       exitMessageHead + "8" + exitMessageTail);
}

TEST_F(Supervision, KillsAWorkerPastItsDeadline)
{
    McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("hang")), 300);
    QElapsedTimer clock;
    clock.start();
    expectEarlyFailure(service.unite(cube(), shiftedCube()), MeshBooleanError::ResourceLimit,
                       "MCUT worker exceeded its bounded deadline; terminated without a result.");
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
    configuration.cancelled = [&] {
        if (workspacesSeen.isEmpty())
            workspacesSeen = ProcessSandbox::temporaryEntries();
        workerSeen = workerSeen || !ProcessSandbox::childProcesses().empty();
        return clock.elapsed() >= 300;
    };
    clock.start();
    expectEarlyFailure(McutMeshBooleanService(configuration).unite(cube(), shiftedCube()), MeshBooleanError::BackendFailed,
                       workerCancelledMessage);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(workerSeen);
    ASSERT_EQ(workspacesSeen.size(), 1);
    EXPECT_TRUE(workspacesSeen.front().startsWith(QStringLiteral("morvane-boolean-%1-").arg(QCoreApplication::applicationPid())))
        << workspacesSeen.front().toStdString();

    int asked = 0;
    configuration.cancelled = [&] { return ++asked > 0; };
    expectEarlyFailure(McutMeshBooleanService(configuration).subtract(cube(), shiftedCube()), MeshBooleanError::BackendFailed,
                       workerCancelledMessage);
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
        expectEarlyFailure(isolatedService(slow, deadline).unite(cube(), shiftedCube()),
                           MeshBooleanError::ResourceLimit,
                           "MCUT worker exceeded its bounded deadline; terminated without a result.");
        EXPECT_LT(clock.elapsed(), 390);
    }
    // Above 30,000 the wait is 30,000 ms, not a negative or wrapped-around one.
    const MeshBooleanResult result = isolatedService(slow, 45000).unite(cube(), cube());
    EXPECT_EQ(result.error, MeshBooleanError::None) << result.message;
}

TEST_F(Supervision, JudgesTheReceivedMeshAgainWithoutRepairingIt)
{
    McutMeshBooleanService echo = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("echo")));
    const MeshAnalysisOptions options;

    // Accepted: exactly the mesh and the message of "output.bin", and all three analyses.
    const PrintMesh sphere = TestMeshes::icosphere(1);
    const MeshBooleanResult accepted = echo.unite(sphere, cube());
    EXPECT_EQ(accepted.error, MeshBooleanError::None);
    EXPECT_EQ(accepted.message, "Echoed by the stand-in: \xc3\xbc");
    EXPECT_EQ(accepted.mesh, sphere);
    EXPECT_EQ(accepted.sourceAnalysis, analyzeSource(sphere, options));
    EXPECT_EQ(accepted.operandAnalysis, analyzeSource(cube(), options));
    EXPECT_EQ(accepted.resultAnalysis, analyzeSource(sphere, options));

    const struct {
        const char* name;
        PrintMesh produced;
        std::string verdict;
    } cases[] = {
        {"wound inwards", TestMeshes::reversed(cube()), "mesh volume must be positive"},
        {"two shells", TestMeshes::combined(cube(), TestMeshes::translated(cube(), {3, 0, 0})),
         "mesh must have exactly one component"},
        {"open", TestMeshes::openBox(), "mesh is open"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const MeshBooleanResult result = echo.subtract(testCase.produced, cube());
        EXPECT_EQ(result.error, MeshBooleanError::ResultRejected);
        EXPECT_EQ(result.message, "Parent rejected MCUT result: " + testCase.verdict);
        EXPECT_TRUE(result.mesh.vertices.empty());
        EXPECT_TRUE(result.mesh.triangles.empty());
        EXPECT_EQ(result.sourceAnalysis, analyzeSource(testCase.produced, options));
        EXPECT_EQ(result.operandAnalysis, analyzeSource(cube(), options));
        EXPECT_EQ(result.resultAnalysis, analyzeSource(testCase.produced, options));
    }
}

TEST_F(Supervision, ReportsAWorkerThatCannotStart)
{
    const std::string prefix = "MCUT worker unavailable or memory supervision failed: ";
    McutMeshBooleanService missing = isolatedService(QStringLiteral("/nonexistent/MorvaneMeshBooleanWorker"));
    const MeshBooleanResult result = missing.unite(cube(), shiftedCube());
    EXPECT_EQ(result.error, MeshBooleanError::BackendFailed);
    EXPECT_TRUE(result.message.starts_with(prefix)) << result.message;
    EXPECT_GT(result.message.size(), prefix.size()) << "the process's own description follows the prefix";
    EXPECT_TRUE(result.mesh.triangles.empty());
}

TEST_F(Supervision, BoundsBothOperandsTogetherBeforeStartingAnything)
{
    // The refusing stand-in answers only if it was started.
    McutMeshBooleanService service = isolatedService(ProcessSandbox::standInProgram(QStringLiteral("refuse")));
    const PrintMesh source = triangleRow(25000);     // 25,000 triangles, 75,000 vertices
    const PrintMesh operand = triangleRow(25000, 5); // the same again: exactly at both limits
    EXPECT_EQ(service.unite(source, operand).error, MeshBooleanError::OperandInvalid);

    PrintMesh oneTriangleMore = operand;
    oneTriangleMore.triangles.push_back({0, 1, 2});
    PrintMesh oneVertexMore = operand;
    oneVertexMore.vertices.push_back({0, 0, 0});
    for (const PrintMesh* over : {&oneTriangleMore, &oneVertexMore}) {
        expectEarlyFailure(service.unite(source, *over), MeshBooleanError::ResourceLimit,
                           "MCUT worker input exceeds 50,000 faces / 150,000 vertices; no Boolean started.");
        expectEarlyFailure(service.subtract(*over, source), MeshBooleanError::ResourceLimit,
                           "MCUT worker input exceeds 50,000 faces / 150,000 vertices; no Boolean started.");
    }
}

} // namespace
