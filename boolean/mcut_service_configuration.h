#pragma once
// What a McutMeshBooleanService is made with: where its worker is, how long a worker run
// may take, whether Booleans run in a worker at all, and the caller's hooks. No operation
// changes these values. The supervision and the worker read the same bounds from here.

#include "boolean/boolean_steps.h"
#include "boolean/worker_process.h" // the deadline bounds and the cancellation poll

#include <QString>

#include <cstdint>
#include <functional>

namespace ZedirOruveved {

// The memory budget of one Boolean run, 512 MiB: the worker caps its own address space
// at it, and the configuration records it.
inline constexpr std::uint64_t booleanMemoryLimitBytes = 536870912;

struct McutServiceConfiguration {
    QString workerProgram;                                    // empty: the worker beside the application
    std::int32_t deadlineMs = longestDeadlineMs;              // clamped to shortestDeadlineMs..longestDeadlineMs
    std::uint64_t memoryLimitBytes = booleanMemoryLimitBytes; // read by no operation: the worker caps itself
    bool isolated = false;                                    // true: each Boolean runs in a worker process
    BooleanStepObserver stepObserver;                         // told as each step begins; may be empty
    // Isolated runs only: asked on the calling thread before the worker starts and every
    // cancellationPollMs while it runs; when it answers true the worker is killed, the
    // workspace removed and the run fails with BooleanMessages::workerCancelled. Empty:
    // never asked. A caller that cancels on a signal sets an async-signal-safe flag in its
    // handler and reads it here.
    std::function<bool()> cancelled;
    // true: the shorthand calls (unite, subtract, intersect) accept solids of several
    // shells (hollowed models, parts cut apart, parts that do not touch), judged by the
    // multi-shell rule; a BooleanRequest given to `run` says so for itself.
    bool acceptShells = false;
};

} // namespace ZedirOruveved
