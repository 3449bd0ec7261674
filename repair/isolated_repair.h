#pragma once
// A repair whose steps run in a worker process. The steps run CGAL on hostile input, so
// they run where a crash, an exhausted memory cap or a hang ends only the worker; the
// caller's process does the rest itself: it checks the options and the size, analyses
// the input (a mesh the rules accept needs no worker at all), and analyses and judges the
// mesh the worker returns, so an accepted repair is proved by the caller's own analysis.
// The result is the one repairMesh gives in process, or a failure of the worker.

#include "repair/mesh_repair.h"

#include "exchange/mesh_boolean_result.h"
#include "exchange/worker_process.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace ZedirOruveved {

struct IsolatedRepairSettings {
    QString workerProgram;                       // empty: the worker beside the application
    std::int32_t deadlineMs = longestDeadlineMs; // clamped to shortestDeadlineMs..longestDeadlineMs
    // Asked before the worker starts and while it runs, like an isolated Boolean's; empty:
    // never asked.
    std::function<bool()> cancelled;
};

struct IsolatedRepairResult {
    RepairResult repair;
    WorkerExit workerExit; // a worker that failed by its exit: how it ended
};

// The fixed texts of a repair that its worker could not complete (error WorkerFailed;
// a mesh too large for the worker is LimitExceeded).
namespace RepairWorkerMessages {
// Followed by the mesh's counts and the worker's limits.
inline constexpr std::string_view tooLargePrefix = "cannot repair in the worker: ";
inline constexpr std::string_view noWorkspace = "cannot create the repair worker's workspace";
inline constexpr std::string_view inputNotWritten = "cannot write the repair worker's input";
// Followed by the system's reason.
inline constexpr std::string_view unavailablePrefix = "repair worker unavailable: ";
inline constexpr std::string_view deadlineExceeded = "repair worker exceeded its deadline; ended without a result";
inline constexpr std::string_view cancelled = "repair cancelled; worker ended without a result";
// Around the exit code: "repair worker failed (exit 8); crash or resource limit ...".
inline constexpr std::string_view failedPrefix = "repair worker failed (exit ";
inline constexpr std::string_view failedSuffix = "); crash or resource limit contained; no result accepted";
inline constexpr std::string_view malformedAnswer = "repair worker's answer missing or malformed; no result accepted";
} // namespace RepairWorkerMessages

// Repairs `mesh` with its steps in a fresh worker process and judges the result here.
// - Gives what repairMesh(mesh, options) gives, or WorkerFailed with one of the messages
//   above (and `workerExit` set when the worker failed by its exit).
// - A mesh beyond the exchange's limits (100,000 triangles, 300,000 vertices) is refused
//   (LimitExceeded) before any worker starts; a worker whose repaired mesh is beyond them
//   ends with its "result too large" exit code (WorkerFailed).
// - Removes its workspace and leaves no worker behind on every path; blocks for at most
//   the start time, the deadline and the kill wait beyond its own analyses.
IsolatedRepairResult repairMeshIsolated(const PrintMesh& mesh, const RepairOptions& options,
                                        const IsolatedRepairSettings& settings);

} // namespace ZedirOruveved
