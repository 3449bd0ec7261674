#pragma once
// Why an isolated Boolean's worker failed, told from how it ended. The service's message
// for such a run ("MCUT worker failed (exit N); backend crash or resource limit
// contained; ...") is fixed and names only the number; the reports keep it as the
// message and add the cause read from the worker's own exit codes
// (exchange/worker_exit_code.h), or from the signal that ended it.

#include "exchange/mesh_boolean_result.h"
#include "exchange/worker_protocol.h"

#include <QString>

#include <optional>

namespace ZedirOruveved {

enum class WorkerFailureKind {
    Refused,          // 2: its arguments, or it could not contain itself
    InputUnreadable,  // 3: "input.bin" missing, unreadable or too large
    InputMalformed,   // 4: "input.bin" refused by its reader
    ResultTooLarge,   // 5: the result exceeds what the worker may return
    OutputUnopenable, // 6: "output.bin" cannot be opened
    OutputUnwritable, // 7: "output.bin" cannot be written
    Exception,        // 8: memory under the cap exhausted, or another exception
    Crashed,          // ended by a signal
    Unknown,          // a code the worker never uses
};

struct WorkerFailureCause {
    WorkerFailureKind kind = WorkerFailureKind::Unknown;
    QString text; // for a person: what happened, with the limit or the signal
};

// The cause of a worker's failed exit, or nothing when `exit` is no such failure. `limits`
// are the run's, named by the cause of a result too large.
std::optional<WorkerFailureCause> workerFailureCause(const WorkerExit& exit,
                                                     const McutWorkerProtocol::WorkerLimits& limits = {});
// The same for an isolated Boolean's result.
std::optional<WorkerFailureCause> workerFailureCause(const MeshBooleanResult& result,
                                                     const McutWorkerProtocol::WorkerLimits& limits = {});

// The name of the kind in the JSON report ("ResultTooLarge").
const char* workerFailureKindName(WorkerFailureKind kind);

} // namespace ZedirOruveved
