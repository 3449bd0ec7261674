// Interrupting mesh-boolean while its isolated Boolean runs: the real command, a worker
// stand-in that never ends, and the signals a terminal, a service manager or a closed
// session send. The command must end the worker, remove its workspace, write nothing and
// exit with 128 + the signal.
#include "mesh_files/mesh_file_writing.h"
#include "support/process_sandbox.h"
#include "support/test_meshes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace ZedirOruveved;

namespace {

// Waits until `ready` holds, for at most ten seconds.
template <typename Condition> bool waitFor(Condition ready)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > 10000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(Interruption, EndsTheWorkerRemovesTheWorkspaceAndExitsWith128PlusTheSignal)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QDir dir(files.path());
    const QString source = dir.filePath("source.off");
    const QString operand = dir.filePath("operand.off");
    ASSERT_EQ(writeMeshFile(source, TestMeshes::unitCube(), {}), "");
    ASSERT_EQ(writeMeshFile(operand, TestMeshes::translated(TestMeshes::unitCube(), {0.5, 0.5, 0.5}), {}), "");

    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The command's temporary folder is one of the test's own, so its workspace is seen.
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        const QString output = dir.filePath(QStringLiteral("result-%1.stl").arg(signal));

        QProcess command;
        command.setProcessEnvironment(environment);
        command.setProgram(QStringLiteral(MESH_BOOLEAN_PROGRAM));
        command.setArguments({"union", source, operand, "-o", output, "--worker",
                              ProcessSandbox::standInProgram(QStringLiteral("hang"))});
        command.start();
        ASSERT_TRUE(command.waitForStarted(5000));
        const auto commandId = static_cast<pid_t>(command.processId());

        pid_t worker = 0;
        const QDir workspaces(temporary.path());
        const bool running = waitFor([&] {
            const std::vector<pid_t> children = ProcessSandbox::childProcesses(commandId);
            worker = children.empty() ? 0 : children.front();
            return worker != 0 && !workspaces.isEmpty();
        });
        if (!running) {
            command.kill();
            command.waitForFinished(5000);
            FAIL() << "the command started no worker: " << command.readAllStandardError().toStdString();
        }
        // The workspace tells whose it is.
        const QStringList entries = workspaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries.front().startsWith(QStringLiteral("morvane-boolean-%1-").arg(commandId)))
            << entries.front().toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the worker contains itself
        ASSERT_FALSE(ProcessSandbox::processGone(worker)) << "the hanging worker ended by itself";

        ASSERT_EQ(kill(commandId, signal), 0);
        ASSERT_TRUE(command.waitForFinished(10000)) << "the interrupted command did not end";
        EXPECT_EQ(command.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(command.exitCode(), 128 + signal);
        EXPECT_TRUE(QString::fromUtf8(command.readAllStandardError()).startsWith("mesh-boolean: interrupted by SIG"));
        EXPECT_TRUE(command.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(ProcessSandbox::processGone(worker)) << "worker " << worker << " outlived the command";
        if (!ProcessSandbox::processGone(worker))
            kill(worker, SIGKILL); // leave the machine as it was
        EXPECT_TRUE(workspaces.isEmpty()) << workspaces.entryList().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}
