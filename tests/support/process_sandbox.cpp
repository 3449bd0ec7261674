/*
 * Gives each test process a private temporary directory and inspects the process through /proc.
 * setUp() creates a fresh directory under the inherited TMPDIR (or /tmp), with tmp and programs
 * subdirectories. It stores that path in one function-local static and points TMPDIR at tmp.
 * temporaryEntries(), standInProgram() and tearDown() all resolve paths against that stored root,
 * so setUp() must run first. childProcesses() and processGone() parse /proc/<pid>/stat.
 * LeavesNothingBehind uses these to check after each test that tmp is empty and no child remains.
 * failedWorkerMessage() builds a message from one shared head and tail, and reportedExitCode()
 * parses it back.
 */
#include "process_sandbox.h"

#include "worker/bounded_geometry_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace ZedirOruveved::ProcessSandbox {
namespace {

QString& rootPath()
{
    // Stays empty until setUp() has created the directory; tearDown() checks for that before
    // removing anything.
    static QString root;
    return root;
}

} // namespace

void setUp()
{
    const char* inherited = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so the pattern lives in a mutable std::string. An
    // unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(inherited && *inherited ? inherited : "/tmp") + "/morvane-sandbox-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort(); // no sandbox, no trustworthy test: stop at once
    rootPath() = QString::fromLocal8Bit(pattern.c_str());
    QDir root(rootPath());
    root.mkdir(QStringLiteral("tmp"));
    root.mkdir(QStringLiteral("programs"));
    // The final 1 overwrites any existing TMPDIR, so temporaries made later by this process and
    // its children land in the sandbox's tmp, where temporaryEntries() looks.
    setenv("TMPDIR", root.filePath(QStringLiteral("tmp")).toLocal8Bit().constData(), 1);
}

void tearDown()
{
    if (!rootPath().isEmpty())
        QDir(rootPath()).removeRecursively();
}

QStringList temporaryEntries()
{
    return QDir(QDir(rootPath()).filePath(QStringLiteral("tmp")))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

std::vector<pid_t> childProcesses(pid_t parent)
{
    std::vector<pid_t> children;
    // A parent of 0 means this process.
    const pid_t self = parent != 0 ? parent : getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        // Entries of /proc that are not numbers, such as self, are skipped.
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
        std::string line;
        // A process that ended between the listing and this read yields no line and is skipped.
        if (!std::getline(stat, line))
            continue;
        // The command name may hold blanks and parentheses: fields resume after the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 1));
        char state = 0;
        pid_t parentOfEntry = 0;
        // After the last ')' come the state letter and then the parent pid, so reading both gives
        // the parent. A zombie keeps its stat entry, so an unreaped worker is still listed.
        fields >> state >> parentOfEntry;
        if (parentOfEntry == self)
            children.push_back(pid);
    }
    return children;
}

QString standInProgram(const QString& mode)
{
    const QString target =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("morvane_worker_standin"));
    const QString link =
        QDir(QDir(rootPath()).filePath(QStringLiteral("programs"))).filePath(QStringLiteral("standin-") + mode);
    // Each mode gets its own link name, made once and reused on later calls, all pointing at the
    // same program beside the test executable.
    if (!QFile::exists(link))
        QFile::link(target, link);
    return link;
}

QString workerProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MorvaneMeshBooleanWorker"));
}

bool processGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    // The state letter sits one blank after the last ')'. A missing stat file, or a line too short
    // to hold the letter, counts as gone.
    if (close == std::string::npos || close + 2 >= line.size())
        return true;
    const char state = line[close + 2];
    // Z is a zombie waiting for its reaper and X a dead process; any other state means the process
    // is still there.
    return state == 'Z' || state == 'X';
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    // The second field of statm is resident pages; multiplying by the page size gives bytes, e.g.
    // 1000 pages of 4096 bytes give 4096000.
    return resident * sysconf(_SC_PAGESIZE);
}

int openDescriptors()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

bool addressSanitizerBuild()
{
    // The answer is inferred from the worker: a build where the memory cap is unsupported is taken
    // to be the AddressSanitizer one.
    return !BoundedGeometryWorker::memoryCapSupported();
}

void LeavesNothingBehind::TearDown()
{
    // The listing is taken a second time only to name the leftovers in the failure message.
    EXPECT_TRUE(temporaryEntries().empty())
        << "left behind: " << temporaryEntries().join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(childProcesses().empty());
}

namespace {
const std::string failedWorkerHead = "MCUT worker failed (exit ";
const std::string failedWorkerTail = "); backend crash or resource limit contained; no result accepted.";
} // namespace

std::string failedWorkerMessage(long exitCode)
{
    // For exit code 3 this gives the head, then "3", then the tail, which reportedExitCode()
    // parses back to 3.
    return failedWorkerHead + std::to_string(exitCode) + failedWorkerTail;
}

std::optional<long> reportedExitCode(const std::string& message)
{
    const std::string& head = failedWorkerHead;
    const std::string& tail = failedWorkerTail;
    // Requires the exact head and tail with at least one character between them.
    if (!message.starts_with(head) || !message.ends_with(tail) || message.size() == head.size() + tail.size())
        return std::nullopt;
    const std::string code = message.substr(head.size(), message.size() - head.size() - tail.size());
    std::size_t used = 0;
    try {
        // std::stol throws on text without digits or outside long's range. used must also reach
        // the end, so "12x" between head and tail gives nullopt.
        const long value = std::stol(code, &used);
        return used == code.size() ? std::optional<long>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace ZedirOruveved::ProcessSandbox
