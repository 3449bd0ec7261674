/*
 * Derives the worker limits from a service configuration, each clamped between its floor and its
 * ceiling.
 */
#include "boolean/mcut_service_configuration.h"

#include <algorithm>

namespace ZedirOruveved {

McutWorkerProtocol::WorkerLimits workerLimits(const McutServiceConfiguration& configuration)
{
    McutWorkerProtocol::WorkerLimits limits;
    limits.operandTriangles =
        std::clamp(configuration.operandTriangleLimit, defaultWorkerTriangleLimit, workerTriangleCeiling);
    // Raised first to what the clamped triangle limit needs, then clamped, so the memory ceiling
    // wins over that need.
    limits.memoryBytes = std::clamp(std::max(configuration.memoryLimitBytes, workerMemoryFor(limits.operandTriangles)),
                                    booleanMemoryLimitBytes, workerMemoryCeilingBytes);
    return limits;
}

} // namespace ZedirOruveved
