#include "exchange/worker_process.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

#if defined(__linux__)
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace ZedirOruveved {

QString WorkerProcess::workspaceTemplate()
{
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("morvane-boolean-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
}

bool WorkerProcess::cancelRequested(const std::function<bool()>& cancelled)
{
    return cancelled && cancelled();
}

std::optional<QString> WorkerProcess::start(QProcess& worker, const QString& configuredProgram,
                                            const QString& workspacePath)
{
    // Executables carry no suffix here, so the default is the bare name.
    worker.setProgram(
        configuredProgram.isEmpty()
            ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MorvaneMeshBooleanWorker"))
            : configuredProgram);
    worker.setArguments({workspacePath});
    worker.setStandardOutputFile(QProcess::nullDevice());
    worker.setStandardErrorFile(QProcess::nullDevice());
#if defined(__linux__)
    // The worker arms its own death signal once it runs, but a parent killed before that
    // would leave it running with nobody to end it. Armed here, between fork and exec,
    // against the parent known before the fork, no such gap is left.
    worker.setChildProcessModifier([parent = getpid()] {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit(127);
    });
#endif
    worker.start();
    if (worker.waitForStarted(startMs))
        return std::nullopt;
    killAndWait(worker);
    return worker.errorString();
}

WorkerProcess::Wait WorkerProcess::await(QProcess& worker, const QElapsedTimer& sinceStart, int deadlineMs,
                                         const std::function<bool()>& cancelled)
{
    for (;;) {
        if (cancelRequested(cancelled)) {
            killAndWait(worker);
            return Wait::Cancelled;
        }
        const qint64 remainingMs = std::max<qint64>(deadlineMs - sinceStart.elapsed(), 0);
        const qint64 waitMs = cancelled ? std::min<qint64>(remainingMs, cancellationPollMs) : remainingMs;
        if (worker.waitForFinished(static_cast<int>(waitMs)))
            return Wait::Exited;
        // The deadline is spent, or the wait failed for another reason than time (and
        // a worker that cannot be waited for is not believed either).
        if (waitMs == remainingMs || worker.state() == QProcess::NotRunning) {
            killAndWait(worker);
            return Wait::DeadlinePassed;
        }
    }
}

WorkerExit WorkerProcess::exitOf(const QProcess& worker)
{
    const bool crashed = worker.exitStatus() != QProcess::NormalExit;
    if (!crashed && worker.exitCode() == 0)
        return WorkerExit{};
    return WorkerExit{true, crashed, worker.exitCode()};
}

void WorkerProcess::killAndWait(QProcess& worker)
{
    if (worker.state() == QProcess::NotRunning)
        return;
    worker.kill();
    worker.waitForFinished(killWaitMs);
}

} // namespace ZedirOruveved
