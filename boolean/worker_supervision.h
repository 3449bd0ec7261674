#pragma once
// The parent's side of an isolated Boolean: bound the operands, hand them to a fresh
// worker process through a private workspace, hold it to a start time and a deadline,
// read the outcome back, and judge the produced mesh once more before believing it.
// This is what McutMeshBooleanService runs when it is isolated.

#include "boolean/mcut_service_configuration.h"
#include "boolean/operand_analyses.h"
#include "exchange/boolean_operation.h"
#include "exchange/mesh_boolean_result.h"
#include "geometry/print_mesh.h"

namespace ZedirOruveved::WorkerSupervision {

// Runs the Boolean `request` names in a fresh worker process.
// - A plain union or difference travels in format 1 of "input.bin", any other request in
//   format 2; with acceptShells the parent judges the returned mesh by the multi-shell rule.
// - Reads `workerProgram`, `deadlineMs`, `stepObserver` and `cancelled` of the
//   configuration; the deadline is clamped to shortestDeadlineMs..longestDeadlineMs, and
//   `cancelled` is asked before the worker starts and every cancellationPollMs while it runs.
// - The workspace is a folder "morvane-boolean-PID-XXXXXX" in the temporary folder, PID
//   the calling process's: one whose process is gone (killed with SIGKILL, which no
//   clean-up survives) is stale and may be removed.
// - Every failure is a result with its error and exact message; nothing is thrown but
//   allocation failures.
// - Removes its workspace and leaves no worker behind on every path.
// - Needs no event loop; blocks for at most the start time, the deadline and the kill wait.
// - The parent analyses the operands while the worker runs, except those given in
//   `known`, which it takes as they are; the worker analyses its own copies whatever the
//   parent holds.
MeshBooleanResult runWorker(const McutServiceConfiguration& configuration, const PrintMesh& source,
                            const PrintMesh& operand, const BooleanRequest& request, const OperandAnalyses& known = {});

} // namespace ZedirOruveved::WorkerSupervision
