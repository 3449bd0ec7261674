#include "boolean/worker_supervision.h"

#include "boolean/boolean_messages.h"
#include "exchange/worker_process.h"
#include "exchange/worker_protocol.h"

#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "geometry/side_by_side.h"
#include "shells/multi_shell_validation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace ZedirOruveved {
namespace {

// The failure step: no received mesh ever leaves a failed run, and its storage goes too.
MeshBooleanResult fail(MeshBooleanResult& working, MeshBooleanError error, const QString& message)
{
    working.mesh = PrintMesh(); // move-assigning an empty mesh frees both sequences
    working.error = error;
    working.message = message.toUtf8().toStdString();
    return working;
}

QString messageText(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// How a step of the run failed: the error and the exact message of the result.
struct StepFailure {
    MeshBooleanError error;
    QString message;
    WorkerExit workerExit{}; // a worker that failed by its exit: how it ended
};

using StepOutcome = std::optional<StepFailure>; // nullopt: the step succeeded

MeshBooleanResult fail(MeshBooleanResult& working, const StepFailure& failure)
{
    working.workerExit = failure.workerExit;
    return fail(working, failure.error, failure.message);
}

// Tells the caller's observer, when there is one, that a step begins.
void tell(const BooleanStepObserver& observer, BooleanStep step)
{
    if (observer)
        observer(step);
}

// Writes "input.bin" into the workspace; closed before the worker starts.
StepOutcome writeOperands(const QDir& workspaceDir, const McutWorkerProtocol::WorkerInput& input)
{
    switch (McutWorkerProtocol::writeInputFile(McutWorkerProtocol::inputFilePath(workspaceDir), input)) {
    case McutWorkerProtocol::WriteOutcome::Written:
        break;
    case McutWorkerProtocol::WriteOutcome::CannotOpen:
        return StepFailure{MeshBooleanError::BackendFailed, messageText(BooleanMessages::operandsUnwritable)};
    case McutWorkerProtocol::WriteOutcome::CannotWrite:
        return StepFailure{MeshBooleanError::BackendFailed, messageText(BooleanMessages::operandsUnflushable)};
    }
    return std::nullopt;
}

// Starts the worker on the workspace, silenced, and waits for it to run.
StepOutcome startWorker(QProcess& worker, const QString& configuredProgram, const QString& workspacePath)
{
    if (const std::optional<QString> problem = WorkerProcess::start(worker, configuredProgram, workspacePath))
        return StepFailure{MeshBooleanError::BackendFailed,
                           messageText(BooleanMessages::workerUnavailablePrefix) + *problem};
    return std::nullopt;
}

// Waits for the worker until the deadline, counted from its start, or until the caller
// cancels, and requires a clean exit: a worker that did not end cleanly is not believed,
// whatever it left behind.
StepOutcome awaitCleanExit(QProcess& worker, int deadlineMs, const QElapsedTimer& sinceStart,
                           const McutServiceConfiguration& configuration)
{
    switch (WorkerProcess::await(worker, sinceStart, deadlineMs, configuration.cancelled)) {
    case WorkerProcess::Wait::Exited:
        break;
    case WorkerProcess::Wait::DeadlinePassed:
        return StepFailure{MeshBooleanError::ResourceLimit, messageText(BooleanMessages::workerDeadlineExceeded)};
    case WorkerProcess::Wait::Cancelled:
        return StepFailure{MeshBooleanError::BackendFailed, messageText(BooleanMessages::workerCancelled)};
    }
    if (const WorkerExit exit = WorkerProcess::exitOf(worker); exit.failed)
        return StepFailure{MeshBooleanError::BackendFailed, messageText(BooleanMessages::workerFailed(exit.code)),
                           exit};
    return std::nullopt;
}

// Reads "output.bin"; a status other than None is the worker's own failure, passed on.
StepOutcome readOutcome(const QDir& workspaceDir, McutWorkerProtocol::WorkerOutput& output,
                        const McutWorkerProtocol::WorkerLimits& limits)
{
    switch (McutWorkerProtocol::readOutputFile(McutWorkerProtocol::outputFilePath(workspaceDir), output, limits)) {
    case McutWorkerProtocol::OutputReadOutcome::Read:
        break;
    case McutWorkerProtocol::OutputReadOutcome::TooLarge:
    case McutWorkerProtocol::OutputReadOutcome::CannotOpen:
        return StepFailure{MeshBooleanError::BackendFailed, messageText(BooleanMessages::workerResultMissing)};
    case McutWorkerProtocol::OutputReadOutcome::MalformedHead:
    case McutWorkerProtocol::OutputReadOutcome::MalformedSteps: // a repair's answer: never given here
        return StepFailure{MeshBooleanError::BackendFailed, messageText(BooleanMessages::workerResultMalformed)};
    case McutWorkerProtocol::OutputReadOutcome::MalformedMesh:
        return StepFailure{MeshBooleanError::BackendFailed, messageText(BooleanMessages::workerMeshMalformed)};
    }
    if (output.status != static_cast<std::int32_t>(MeshBooleanError::None))
        return StepFailure{static_cast<MeshBooleanError>(output.status), output.message};
    return std::nullopt;
}

// The worker has judged the operands; only the produced mesh is judged again here, and
// nothing is repaired: an inward-wound mesh is rejected like any other.
MeshBooleanResult judgedResult(MeshBooleanResult& working, McutWorkerProtocol::WorkerOutput& output,
                               MeshAnalysisResult& sourceAnalysis, MeshAnalysisResult& operandAnalysis,
                               const MeshAnalysisOptions& options, bool acceptShells)
{
    working.mesh = std::move(output.mesh);
    working.sourceAnalysis = std::move(sourceAnalysis);
    working.operandAnalysis = std::move(operandAnalysis);
    working.resultAnalysis = analyzeSource(working.mesh, options);
    // Only the produced mesh is judged again here, and nothing is repaired: an
    // inward-wound mesh is rejected like any other.
    SolidJudgement judgement = judgeSolid(working.mesh, working.resultAnalysis, acceptShells);
    working.resultShells = std::move(judgement.shells);
    const MeshValidationResult& verdict = judgement.verdict;
    if (verdict.code != MeshValidationCode::Accepted)
        return fail(working, MeshBooleanError::ResultRejected,
                    messageText(BooleanMessages::parentResultPrefix) + QString::fromStdString(verdict.message));

    working.error = MeshBooleanError::None;
    working.message = output.message.toUtf8().toStdString();
    return working;
}

} // namespace

MeshBooleanResult WorkerSupervision::runWorker(const McutServiceConfiguration& configuration, const PrintMesh& source,
                                               const PrintMesh& operand, const BooleanRequest& request,
                                               const OperandAnalyses& known)
{
    MeshBooleanResult working;

    const McutWorkerProtocol::WorkerLimits limits = workerLimits(configuration);
    if (!McutWorkerProtocol::operandsFitExchange(source, operand, limits))
        return fail(working, MeshBooleanError::ResourceLimit,
                    QString::fromStdString(
                        BooleanMessages::workerInputTooLargeFor(limits.operandTriangles, limits.operandVertices())));

    if (WorkerProcess::cancelRequested(configuration.cancelled))
        return fail(working, MeshBooleanError::BackendFailed, messageText(BooleanMessages::workerCancelled));

    // Declared before the process so that the process is released first and the
    // workspace, with everything in it, last.
    const QTemporaryDir workspace(WorkerProcess::workspaceTemplate());
    if (!workspace.isValid())
        return fail(working, MeshBooleanError::BackendFailed, messageText(BooleanMessages::workspaceUncreatable));
    const QDir workspaceDir(workspace.path());

    if (const StepOutcome failure =
            writeOperands(workspaceDir, McutWorkerProtocol::WorkerInput{request, source, operand, limits}))
        return fail(working, *failure);

    QProcess worker;
    if (const StepOutcome failure = startWorker(worker, configuration.workerProgram, workspace.path()))
        return fail(working, *failure);

    // The deadline counts from the moment the worker runs.
    tell(configuration.stepObserver, BooleanStep::Boolean);
    QElapsedTimer sinceStart;
    sinceStart.start();
    const int deadlineMs = std::clamp(configuration.deadlineMs, shortestDeadlineMs, longestDeadlineMs);

    // The operands do not depend on the worker, so the parent analyses them on a thread
    // of its own while this one waits for the worker and reads what it left: the deadline
    // and a cancellation are noticed as promptly as without the analyses, and the mesh is
    // read while they finish. The produced mesh is analysed once they are done, with both
    // cores to itself. The analyses enter the result only once the worker's mesh has been
    // received, so every earlier failure still reports them in their initial state. An
    // analysis the caller handed on is not made again.
    const MeshAnalysisOptions options;
    MeshAnalysisResult sourceAnalysis;
    MeshAnalysisResult operandAnalysis;
    McutWorkerProtocol::WorkerOutput output;
    StepOutcome failure;
    runSideBySide(
        [&] {
            failure = awaitCleanExit(worker, deadlineMs, sinceStart, configuration);
            if (!failure)
                failure = readOutcome(workspaceDir, output, limits);
        },
        [&] {
            if (known.source == nullptr)
                sourceAnalysis = analyzeSource(source, options);
            if (known.operand == nullptr)
                operandAnalysis = analyzeSource(operand, options);
        });
    if (failure)
        return fail(working, *failure);
    if (known.source != nullptr)
        sourceAnalysis = *known.source;
    if (known.operand != nullptr)
        operandAnalysis = *known.operand;
    tell(configuration.stepObserver, BooleanStep::AnalysingResult);
    return judgedResult(working, output, sourceAnalysis, operandAnalysis, options, request.acceptShells);
}

} // namespace ZedirOruveved
