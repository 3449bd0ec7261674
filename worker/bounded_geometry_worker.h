#pragma once
// The worker's self-containment. Before it reads any operand the worker holds its own
// process to booleanMemoryLimitBytes (512 MiB) of address space, or the larger cap its
// parent asked for with raised limits, so that a runaway
// request fails inside the process (std::bad_alloc) instead of growing it; it writes no
// core file, so a fault ends it at once; and it dies with its parent, so a killed parent
// leaves no worker.

#include "exchange/worker_bounds.h"

#include <cstdint>

namespace ZedirOruveved::BoundedGeometryWorker {

constexpr std::uint64_t memoryCapBytes = booleanMemoryLimitBytes;

// Whether the address-space cap can coexist with this build. An AddressSanitizer build
// reserves terabytes of shadow memory at start-up, so the cap is skipped there alone.
bool memoryCapSupported();

// Puts the containment in place for the calling process, for the rest of its life, with
// an address-space cap of `memoryBytes` (soft and hard alike, so it cannot be raised).
// - True when the memory cap (where supported), the core-file ban and the death signal
//   are in force; false when any of them could not be set, or the parent died meanwhile.
// - Never lowers a stricter cap that is already in force.
bool constrainChild(std::uint64_t memoryBytes = memoryCapBytes);

} // namespace ZedirOruveved::BoundedGeometryWorker
