#pragma once
// What a McutMeshBooleanService is made with: where its worker is, how long a worker run
// may take, whether Booleans run in a worker at all, and the caller's hooks. No operation
// changes these values. The bounds it asks within are the exchange's (exchange/worker_bounds.h).

#include "boolean/boolean_steps.h"
#include "exchange/worker_bounds.h"
#include "exchange/worker_process.h" // the deadline bounds and the cancellation poll
#include "exchange/worker_protocol.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace ZedirOruveved {

struct McutServiceConfiguration {
    QString workerProgram;                       // empty: the worker beside the application
    std::int32_t deadlineMs = longestDeadlineMs; // clamped to shortestDeadlineMs..longestDeadlineMs
    std::uint64_t memoryLimitBytes =
        booleanMemoryLimitBytes;      // the worker's address-space cap, from 512 MiB to the ceiling
    bool isolated = false;            // true: each Boolean runs in a worker process
    BooleanStepObserver stepObserver; // told as each step begins; may be empty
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
    // Isolated runs only: the operand triangles a worker takes, both operands together,
    // from defaultWorkerTriangleLimit to workerTriangleCeiling (the supervision clamps).
    // A raised limit raises the memory cap to at least workerMemoryFor(limit).
    std::uint64_t operandTriangleLimit = defaultWorkerTriangleLimit;
};

// The limits a configuration asks for, within the ceilings: the triangle limit clamped to
// [50,000, workerTriangleCeiling], the memory cap to [512 MiB, workerMemoryCeilingBytes]
// and raised to what the triangle limit needs (workerMemoryFor).
McutWorkerProtocol::WorkerLimits workerLimits(const McutServiceConfiguration& configuration);

} // namespace ZedirOruveved
