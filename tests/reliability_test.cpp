// Isolated Booleans under stress: a long run of real and misbehaving workers in a row,
// several threads at once, and a parent killed while its worker runs.
#include "boolean/mesh_boolean_service.h"
#include "support/process_sandbox.h"
#include "support/test_backend.h"
#include "support/test_meshes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

using namespace ZedirOruveved;

namespace {

class Reliability : public ProcessSandbox::LeavesNothingBehind {};

// One kind of run in the soak: the worker program, its deadline, and what must come back.
struct SoakCase {
    const char* name;
    QString program;
    std::int32_t deadlineMs;
    MeshBooleanError error;
    std::function<bool(const std::string&)> messageMatches;
};

std::function<bool(const std::string&)> exactly(std::string expected)
{
    return [expected](const std::string& message) { return message == expected; };
}

std::function<bool(const std::string&)> failedExit()
{
    return [](const std::string& message) { return ProcessSandbox::reportedExitCode(message).has_value(); };
}

TEST_F(Reliability, SoakOfRealAndMisbehavingWorkersLeavesNothingBehind)
{
    using ProcessSandbox::standInProgram;
    std::vector<SoakCase> cases = {
        {"real worker", QString(), 20000, MeshBooleanError::None,
         exactly("MCUT Boolean union independently validated")},
        {"abort", standInProgram(QStringLiteral("abort")), 20000, MeshBooleanError::BackendFailed, failedExit()},
        {"segfault", standInProgram(QStringLiteral("segfault")), 20000, MeshBooleanError::BackendFailed, failedExit()},
        {"hang", standInProgram(QStringLiteral("hang")), 100, MeshBooleanError::ResourceLimit,
         exactly("MCUT worker exceeded its bounded deadline; terminated without a result.")},
        {"garbage head", standInProgram(QStringLiteral("status-negative")), 20000, MeshBooleanError::BackendFailed,
         exactly("Malformed MCUT worker result.")},
        {"garbage mesh", standInProgram(QStringLiteral("trailing-byte")), 20000, MeshBooleanError::BackendFailed,
         exactly("Malformed MCUT worker mesh.")},
        {"oversized", standInProgram(QStringLiteral("oversized")), 20000, MeshBooleanError::BackendFailed,
         exactly("MCUT worker result missing or excessive.")},
        {"exit 6", standInProgram(QStringLiteral("exit-6")), 20000, MeshBooleanError::BackendFailed,
         exactly(ProcessSandbox::failedWorkerMessage(6))},
        {"inward mesh", standInProgram(QStringLiteral("echo")), 20000, MeshBooleanError::ResultRejected,
         exactly("Parent rejected MCUT result: mesh volume must be positive")},
    };
    if (!ProcessSandbox::addressSanitizerBuild())
        cases.push_back({"memory blow-up", standInProgram(QStringLiteral("blowup")), 20000,
                         MeshBooleanError::BackendFailed, exactly(ProcessSandbox::failedWorkerMessage(8))});

    const PrintMesh source = TestMeshes::unitCube();
    const PrintMesh operand = TestMeshes::shiftedUnitCube();
    const PrintMesh inward = TestMeshes::reversed(TestMeshes::unitCube());
    const auto runCase = [&](const SoakCase& soakCase) {
        const McutMeshBooleanService service(soakCase.program, soakCase.deadlineMs, booleanMemoryLimitBytes, true);
        const bool echoes = soakCase.error == MeshBooleanError::ResultRejected;
        const MeshBooleanResult result = service.runWorker(echoes ? inward : source, operand, false);
        bool right = result.error == soakCase.error && soakCase.messageMatches(result.message) &&
                     (result.error == MeshBooleanError::None || result.mesh.triangles.empty());
        // A real MCUT has been seen to hang in a worker now and then (twice in some 400
        // runs of this union); the deadline contains that like any other hang.
        if (!right && TestBackend::realMcut && soakCase.program.isEmpty())
            right = result.error == MeshBooleanError::ResourceLimit && result.mesh.triangles.empty() &&
                    result.message == "MCUT worker exceeded its bounded deadline; terminated without a result.";
        EXPECT_TRUE(right) << soakCase.name << ": " << result.message;
        return right;
    };

    // One round first, so that what Qt and the allocator keep for good is in place before
    // the parent's memory is measured.
    for (const SoakCase& soakCase : cases)
        runCase(soakCase);
    const long residentBefore = ProcessSandbox::residentBytes();
    const int descriptorsBefore = ProcessSandbox::openDescriptors();

    const int runs = 300;
    int wrong = 0;
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < runs; ++run) {
        if (!runCase(cases[run % cases.size()]))
            ++wrong;
        if (wrong > 5)
            break; // the failures above say enough
        ASSERT_TRUE(ProcessSandbox::childProcesses().empty()) << "after run " << run;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ProcessSandbox::openDescriptors(), descriptorsBefore);
    // AddressSanitizer holds freed memory in quarantine, so resident memory says nothing
    // there; its leak checker watches the parent instead.
    if (!ProcessSandbox::addressSanitizerBuild()) {
        EXPECT_LT(ProcessSandbox::residentBytes() - residentBefore, 4L << 20)
            << "the parent grew by " << (ProcessSandbox::residentBytes() - residentBefore) << " bytes";
    }
    RecordProperty("runs", runs);
    RecordProperty("milliseconds", static_cast<int>(clock.elapsed()));
}

TEST_F(Reliability, ThreadsGetTheSameResultsAsSequentialCalls)
{
    constexpr int threadCount = 4;
    constexpr int callsPerThread = 3;
    // Each thread works on its own pair of meshes, isolated and in process alternately.
    std::vector<PrintMesh> sources;
    std::vector<PrintMesh> operands;
    for (int thread = 0; thread < threadCount; ++thread) {
        sources.push_back(TestMeshes::icosphere(2, 1.0 + 0.1 * thread));
        operands.push_back(TestMeshes::icosphere(2, 0.8, {0.6 + 0.05 * thread, 0.3, 0.1}));
    }
    const McutMeshBooleanService isolated(QString(), 20000, booleanMemoryLimitBytes, true);
    const McutMeshBooleanService inProcess(QString(), 20000, booleanMemoryLimitBytes, false);
    const auto boolean = [&](int thread, int call) {
        McutMeshBooleanService service = call % 2 == 0 ? isolated : inProcess;
        return thread % 2 == 0 ? service.unite(sources[thread], operands[thread])
                               : service.subtract(sources[thread], operands[thread]);
    };

    std::vector<MeshBooleanResult> sequential;
    for (int thread = 0; thread < threadCount; ++thread) {
        sequential.push_back(boolean(thread, 1));
        ASSERT_EQ(sequential.back().error, MeshBooleanError::None) << sequential.back().message;
    }

    std::vector<std::vector<MeshBooleanResult>> concurrent(threadCount);
    {
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < threadCount; ++thread)
            threads.emplace_back([&, thread] {
                for (int call = 0; call < callsPerThread; ++call)
                    concurrent[thread].push_back(boolean(thread, call));
            });
    }
    for (int thread = 0; thread < threadCount; ++thread)
        for (const MeshBooleanResult& result : concurrent[thread]) {
            SCOPED_TRACE(thread);
            EXPECT_EQ(result.error, sequential[thread].error) << result.message;
            EXPECT_EQ(result.message, sequential[thread].message);
            EXPECT_EQ(result.mesh, sequential[thread].mesh);
            EXPECT_EQ(result.resultAnalysis, sequential[thread].resultAnalysis);
        }
}

TEST_F(Reliability, ConcurrentRunsNeverShareAWorkspace)
{
    // The stand-in answers with the path of the workspace it was given.
    const McutMeshBooleanService service(ProcessSandbox::standInProgram(QStringLiteral("workspace")), 20000,
                                         booleanMemoryLimitBytes, true);
    constexpr int threadCount = 4;
    constexpr int callsPerThread = 5;
    std::vector<std::vector<std::string>> workspaces(threadCount);
    {
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < threadCount; ++thread)
            threads.emplace_back([&, thread] {
                for (int call = 0; call < callsPerThread; ++call)
                    workspaces[thread].push_back(
                        service.runWorker(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube(), call % 2 == 1)
                            .message);
            });
    }
    QSet<QString> distinct;
    for (const auto& paths : workspaces)
        for (const std::string& path : paths) {
            EXPECT_FALSE(path.empty());
            EXPECT_FALSE(QDir(QString::fromStdString(path)).exists()) << path;
            distinct.insert(QString::fromStdString(path));
        }
    EXPECT_EQ(distinct.size(), threadCount * callsPerThread);
}

TEST_F(Reliability, TheWorkerDiesWithItsParentFromItsFirstInstruction)
{
    // Armed only by the worker itself, a parent killed before the worker's first lines ran
    // would leave it running; the stand-in reports what it found armed before doing anything.
    const McutMeshBooleanService service(ProcessSandbox::standInProgram(QStringLiteral("death-signal")), 20000,
                                         booleanMemoryLimitBytes, true);
    const MeshBooleanResult result = service.runWorker(TestMeshes::unitCube(), TestMeshes::shiftedUnitCube(), false);
    EXPECT_EQ(result.message, std::to_string(SIGKILL));
}

TEST_F(Reliability, AKilledParentLeavesNoWorkerBehind)
{
    // The parent's own workspace cannot outlive a SIGKILL cleanly; it goes into a directory
    // of this test instead.
    QTemporaryDir parentTemporary;
    ASSERT_TRUE(parentTemporary.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), parentTemporary.path());

    QProcess parent;
    parent.setProcessEnvironment(environment);
    parent.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("morvane_isolated_parent")));
    parent.setArguments({ProcessSandbox::standInProgram(QStringLiteral("hang"))});
    parent.start();
    ASSERT_TRUE(parent.waitForStarted(5000));
    const pid_t parentId = static_cast<pid_t>(parent.processId());

    // The worker appears as the parent's child; give it a moment to contain itself.
    pid_t worker = 0;
    QElapsedTimer clock;
    clock.start();
    while (worker == 0 && clock.elapsed() < 10000) {
        const std::vector<pid_t> children = ProcessSandbox::childProcesses(parentId);
        if (!children.empty())
            worker = children.front();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(worker, 0) << "the parent started no worker";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(ProcessSandbox::processGone(worker)) << "the hanging worker ended by itself";

    parent.kill();
    ASSERT_TRUE(parent.waitForFinished(5000));
    clock.restart();
    while (!ProcessSandbox::processGone(worker) && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ProcessSandbox::processGone(worker)) << "worker " << worker << " outlived its parent";
    if (!ProcessSandbox::processGone(worker))
        kill(worker, SIGKILL); // leave the machine as it was
}

} // namespace
