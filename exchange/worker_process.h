#pragma once
// One run of the worker program on a prepared workspace, as every isolated operation runs
// it: started with its output silenced, given a bounded start time, held to a deadline
// counted from its start, asked to stop whenever the caller cancels, and believed only
// after it exited by itself with code 0. A worker that may still be alive is killed and
// waited for, so no caller returns with a worker behind it.

#include "exchange/mesh_boolean_result.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ZedirOruveved {

// The bounds of a worker's deadline in milliseconds; every supervision clamps to them.
inline constexpr std::int32_t shortestDeadlineMs = 1;
inline constexpr std::int32_t longestDeadlineMs = 30000;

// How often a running worker's supervision asks `cancelled`, in milliseconds.
inline constexpr int cancellationPollMs = 50;

namespace WorkerProcess {

// The bounds of a worker run, in milliseconds.
inline constexpr int startMs = 3000;    // to start running
inline constexpr int killWaitMs = 3000; // to end once killed

// A fresh workspace's name template in the system's temporary folder,
// "morvane-boolean-PID-XXXXXX" with this process's id, so that a workspace a killed
// parent could not remove is known as stale by its name.
QString workspaceTemplate();

// Whether the caller asked to stop: `cancelled` is set and answers true.
bool cancelRequested(const std::function<bool()>& cancelled);

// Starts the worker on `workspacePath`: `configuredProgram`, or when empty the
// MorvaneMeshBooleanWorker beside the running application.
// - Nothing when it runs; otherwise the system's reason, and the process is ended.
std::optional<QString> start(QProcess& worker, const QString& configuredProgram, const QString& workspacePath);

enum class Wait { Exited, DeadlinePassed, Cancelled };

// Waits for a started worker until `deadlineMs` after `sinceStart`, asking `cancelled`
// (when set) every cancellationPollMs.
// - DeadlinePassed and Cancelled leave the worker killed and ended (or given killWaitMs).
Wait await(QProcess& worker, const QElapsedTimer& sinceStart, int deadlineMs, const std::function<bool()>& cancelled);

// How an exited worker ended: `failed` unless it exited by itself with code 0.
WorkerExit exitOf(const QProcess& worker);

// Kills a worker that may still be alive and gives it killWaitMs to end.
void killAndWait(QProcess& worker);

} // namespace WorkerProcess
} // namespace ZedirOruveved
