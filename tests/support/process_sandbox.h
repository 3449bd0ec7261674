#pragma once
// What the tests of real worker processes need around them. Each test process gets a
// private temporary directory (TMPDIR points into it before Qt starts), so a workspace
// left behind by any run is seen without racing other test processes; and the children
// of this process can be listed, so a worker left running is seen too.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace ZedirOruveved::ProcessSandbox {

// Creates the private temporary directory and points TMPDIR at it. Call before the
// QCoreApplication is made; tearDown() removes it with everything in it.
void setUp();
void tearDown();

// Names of the entries in the private temporary directory.
QStringList temporaryEntries();

// Processes whose parent is `parent` (by default this process), zombies included: a
// worker that was started and not waited for shows up here.
std::vector<pid_t> childProcesses(pid_t parent = 0);

// The path of a stand-in worker that misbehaves in the named way (see worker_standin.cpp);
// a symbolic link named "standin-<mode>" to the one stand-in program.
QString standInProgram(const QString& mode);

// The real worker beside the test executable.
QString workerProgram();

// Whether process `pid` has gone (or is only a zombie waiting for its reaper).
bool processGone(pid_t pid);

// Resident memory of this process in bytes, and the number of its open descriptors.
long residentBytes();
int openDescriptors();

// Whether this build is instrumented by AddressSanitizer (the memory cap is skipped there).
bool addressSanitizerBuild();

// The fixture of tests that start worker processes: after each test, nothing may be left
// in the private temporary directory and no child process may remain.
class LeavesNothingBehind : public testing::Test {
  protected:
    void TearDown() override;
};

// The supervision's message for a worker that ended with `exitCode`.
std::string failedWorkerMessage(long exitCode);
// The exit code inside the supervision's failed-worker message ("MCUT worker failed (exit
// N); ..."), or nullopt when the message is another.
std::optional<long> reportedExitCode(const std::string& message);

} // namespace ZedirOruveved::ProcessSandbox
