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

// What an isolated Boolean may hand its worker: the triangles of both operands together
// (and three vertices per triangle). The default is the worker's own, 50,000; a caller
// may raise it up to the ceiling, and the worker's memory cap with it (to at most
// workerMemoryCeilingBytes). The results a worker may return scale with it.
inline constexpr std::uint64_t defaultWorkerTriangleLimit = 50000;
inline constexpr std::uint64_t workerTriangleCeiling = 2000000;
inline constexpr std::uint64_t workerMemoryCeilingBytes = std::uint64_t{8} << 30; // 8 GiB

// The address space a worker needs for a job of `triangles` operand triangles: a fixed
// part (the program, its libraries, two threads' stacks) and a part per triangle that
// holds the engine and the three analyses of the largest result. Measured with the
// worker's own cap on two overlapping spheres united: 100,000 triangles need between 160
// and 192 MiB, 400,000 between 384 and 512 MiB; the figures below leave a third spare.
inline constexpr std::uint64_t workerFixedBytes = std::uint64_t{128} << 20; // 128 MiB
inline constexpr std::uint64_t workerBytesPerTriangle = 1536;
constexpr std::uint64_t workerMemoryFor(std::uint64_t triangles)
{
    return workerFixedBytes + workerBytesPerTriangle * triangles;
}
static_assert(workerMemoryFor(defaultWorkerTriangleLimit) <= booleanMemoryLimitBytes);
static_assert(workerMemoryFor(workerTriangleCeiling) <= workerMemoryCeilingBytes);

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

} // namespace ZedirOruveved
