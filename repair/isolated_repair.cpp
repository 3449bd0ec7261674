/*
 * Runs a mesh repair's steps in a separate worker process while this process checks the input and
 * judges the result. repairMeshIsolated lets prepareRepair check the options and analyse the
 * input, then checks the exchange limits and cancellation, writes the mesh and options into a
 * temporary workspace, starts the worker, waits up to a clamped deadline and reads its output
 * file. Every early return goes through failure(), which carries the input's analysis and
 * validation from prepareRepair. An answer with status None or StepFailed is adopted and then
 * judged here by judgeRepair.
 */
#include "repair/isolated_repair.h"

#include "exchange/worker_protocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <utility>

namespace ZedirOruveved {
namespace {

// Builds a failed result with the given error and message; workerExit stays default unless the
// worker's own exit was the cause.
IsolatedRepairResult failure(RepairError error, std::string message, const RepairResult& prepared,
                             WorkerExit workerExit = {})
{
    IsolatedRepairResult result;
    result.repair.error = error;
    result.repair.message = std::move(message);
    // The input's analysis stays: the report shows what was wrong with it.
    result.repair.inputAnalysis = prepared.inputAnalysis;
    result.repair.inputValidation = prepared.inputValidation;
    result.workerExit = workerExit;
    return result;
}

std::string text(std::string_view view)
{
    return std::string(view);
}

} // namespace

IsolatedRepairResult repairMeshIsolated(const PrintMesh& mesh, const RepairOptions& options,
                                        const IsolatedRepairSettings& settings)
{
    namespace Protocol = McutWorkerProtocol;
    namespace Messages = RepairWorkerMessages;
    IsolatedRepairResult isolated;
    RepairResult& prepared = isolated.repair;
    // The options, the size and the input's verdict are checked here exactly as in
    // process; only a mesh that needs steps goes to a worker.
    if (!prepareRepair(mesh, options, prepared))
        return isolated;
    // Refused before anything is written or any process starts, with the mesh's counts and the
    // worker's limits in the message.
    if (!Protocol::repairMeshFitsExchange(mesh))
        return failure(RepairError::LimitExceeded,
                       text(Messages::tooLargePrefix) + "mesh has " + std::to_string(mesh.triangles.size()) +
                           " triangles and " + std::to_string(mesh.vertices.size()) +
                           " vertices; the worker takes at most " + std::to_string(Protocol::resultFaceLimit) +
                           " triangles and " + std::to_string(Protocol::resultVertexLimit) + " vertices",
                       prepared);
    // A cancellation already requested ends the repair before any workspace is created.
    if (WorkerProcess::cancelRequested(settings.cancelled))
        return failure(RepairError::WorkerFailed, text(Messages::cancelled), prepared);

    // Declared before the process so that the process is released first and the
    // workspace, with everything in it, last.
    const QTemporaryDir workspace(WorkerProcess::workspaceTemplate());
    if (!workspace.isValid())
        return failure(RepairError::WorkerFailed, text(Messages::noWorkspace), prepared);
    const QDir workspaceDir(workspace.path());
    Protocol::WorkerInput input;
    input.source = mesh;
    input.repair = options;
    if (Protocol::writeInputFile(Protocol::inputFilePath(workspaceDir), input) != Protocol::WriteOutcome::Written)
        return failure(RepairError::WorkerFailed, text(Messages::inputNotWritten), prepared);
    // The copied mesh in input is not needed once written, so this copy is dropped before the
    // wait.
    input = {};

    QProcess worker;
    if (const std::optional<QString> problem = WorkerProcess::start(worker, settings.workerProgram, workspace.path()))
        return failure(RepairError::WorkerFailed, text(Messages::unavailablePrefix) + problem->toStdString(), prepared);
    QElapsedTimer sinceStart;
    sinceStart.start();
    // A setting outside shortestDeadlineMs..longestDeadlineMs is brought into that range rather
    // than refused.
    const int deadlineMs = std::clamp(settings.deadlineMs, shortestDeadlineMs, longestDeadlineMs);
    switch (WorkerProcess::await(worker, sinceStart, deadlineMs, settings.cancelled)) {
    case WorkerProcess::Wait::Exited:
        break;
    case WorkerProcess::Wait::DeadlinePassed:
        return failure(RepairError::WorkerFailed, text(Messages::deadlineExceeded), prepared);
    case WorkerProcess::Wait::Cancelled:
        return failure(RepairError::WorkerFailed, text(Messages::cancelled), prepared);
    }
    // A failed exit keeps its exit code both in the message and in workerExit.
    if (const WorkerExit exit = WorkerProcess::exitOf(worker); exit.failed)
        return failure(RepairError::WorkerFailed,
                       text(Messages::failedPrefix) + std::to_string(exit.code) + text(Messages::failedSuffix),
                       prepared, exit);

    Protocol::RepairWorkerOutput output;
    if (Protocol::readRepairOutputFile(Protocol::outputFilePath(workspaceDir), output) !=
        Protocol::OutputReadOutcome::Read)
        return failure(RepairError::WorkerFailed, text(Messages::malformedAnswer), prepared);
    const auto status = static_cast<RepairError>(output.status);
    // The worker's own LimitExceeded is passed on with the worker's message rather than a fixed
    // text.
    if (status == RepairError::LimitExceeded)
        return failure(status, output.message.toStdString(), prepared);
    // The worker runs only the steps: it ends them with None or StepFailed, or is stopped
    // by a bound; any other answer is not believed.
    if (status != RepairError::None && status != RepairError::StepFailed)
        return failure(RepairError::WorkerFailed, text(Messages::malformedAnswer), prepared);
    // Only here are the worker's mesh and steps adopted; judgeRepair then judges them against the
    // input mesh in this process, so the verdict does not rest on the worker's word.
    prepared.error = status;
    prepared.message = output.message.toStdString();
    prepared.mesh = std::move(output.mesh);
    prepared.steps = std::move(output.steps);
    judgeRepair(mesh, options, prepared);
    return isolated;
}

} // namespace ZedirOruveved
