// The progress line of mesh-boolean: on a terminal a step that runs for more than half a
// second shows as one updating line (with the worker's deadline for the Boolean in the
// worker) that is erased before the report; on a pipe nothing of it ever appears. The
// slow step is a stand-in worker that hangs until its deadline ends it.

#include "mesh_files/mesh_file_writing.h"
#include "support/process_sandbox.h"
#include "support/test_meshes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZedirOruveved;

namespace {

struct TerminalRun {
    int exitCode = -1;
    std::string terminal; // everything written to the terminal (standard error)
    QByteArray standardOutput;
};

// Runs mesh-boolean with standard error on a pseudo-terminal and standard output into a
// file, and reads the terminal until the program ends (at most a minute).
TerminalRun runOnTerminal(const QStringList& arguments, const QString& outputFile)
{
    std::vector<std::string> words{MESH_BOOLEAN_PROGRAM};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string outputPath = outputFile.toStdString();

    TerminalRun run;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    if (child == 0) {
        const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output < 0 || ::dup2(output, STDOUT_FILENO) < 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    char buffer[4096];
    for (;;) {
        pollfd wait{terminal, POLLIN, 0};
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ADD_FAILURE() << "mesh-boolean did not finish";
            break;
        }
        if (::poll(&wait, 1, 200) <= 0)
            continue;
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break; // the program and its terminal are gone
        run.terminal.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile file(outputFile);
    if (file.open(QIODevice::ReadOnly))
        run.standardOutput = file.readAll();
    return run;
}

class ProgressLineTest : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        source_ = QDir(folder_.path()).filePath(QStringLiteral("source.off"));
        operand_ = QDir(folder_.path()).filePath(QStringLiteral("operand.off"));
        ASSERT_EQ(writeMeshFile(source_, TestMeshes::unitCube(), {}), "");
        ASSERT_EQ(writeMeshFile(operand_, TestMeshes::translated(TestMeshes::unitCube(), {0.5, 0.5, 0.5}), {}), "");
    }

    // A union whose worker hangs until its deadline of 1.5 s ends it.
    QStringList slowUnion(bool json) const
    {
        QStringList arguments{QStringLiteral("union"),
                              source_,
                              operand_,
                              QStringLiteral("-o"),
                              QDir(folder_.path()).filePath(QStringLiteral("out.stl")),
                              QStringLiteral("--worker"),
                              ProcessSandbox::standInProgram(QStringLiteral("hang")),
                              QStringLiteral("--deadline"),
                              QStringLiteral("1500")};
        if (json)
            arguments << QStringLiteral("--json");
        return arguments;
    }

    QString file(const char* name) const { return QDir(folder_.path()).filePath(QLatin1String(name)); }

  private:
    QTemporaryDir folder_;
    QString source_;
    QString operand_;
};

} // namespace

TEST_F(ProgressLineTest, TerminalShowsTheSlowStepWithItsDeadlineAndErasesIt)
{
    const TerminalRun run = runOnTerminal(slowUnion(false), file("report.txt"));
    EXPECT_EQ(run.exitCode, 1) << run.terminal; // the deadline refuses the Boolean
    const std::size_t shown = run.terminal.find("\r\x1b[KBoolean in the worker: ");
    ASSERT_NE(shown, std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("(deadline 1.5 s)", shown), std::string::npos) << run.terminal;
    // The line is erased again: the last thing on the terminal is an erase.
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - 4), "\r\x1b[K") << run.terminal;
    // Nothing of it reaches standard output, which holds the report.
    EXPECT_TRUE(run.standardOutput.contains("deadline"));
    EXPECT_FALSE(run.standardOutput.contains('\r'));
}

TEST_F(ProgressLineTest, JsonOnStandardOutputStaysCleanWhileTheTerminalShowsProgress)
{
    const TerminalRun run = runOnTerminal(slowUnion(true), file("report.json"));
    EXPECT_NE(run.terminal.find("Boolean in the worker: "), std::string::npos) << run.terminal;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.standardOutput, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.standardOutput.toStdString();
    EXPECT_EQ(document.object().value("error").toString(), "ResourceLimit");
}

TEST_F(ProgressLineTest, PipeGetsNoProgress)
{
    QProcess process;
    process.setProgram(QStringLiteral(MESH_BOOLEAN_PROGRAM));
    process.setArguments(slowUnion(false));
    process.start();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray standardError = process.readAllStandardError();
    EXPECT_FALSE(standardError.contains('\r')) << standardError.toStdString();
    EXPECT_FALSE(standardError.contains("Boolean in the worker")) << standardError.toStdString();
}
