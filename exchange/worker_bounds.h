#pragma once
// The bounds of one worker run: the memory it may use and the operand triangles it may be
// handed, with the ceilings a caller may raise them to. The worker caps itself with them,
// the exchange files are sized by them, and a service's configuration asks within them.

#include <cstdint>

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

} // namespace ZedirOruveved
