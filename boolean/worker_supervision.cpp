// The parent's side of an isolated Boolean: bound the operands, hand them to a fresh
// worker process through a private workspace, hold it to a start time and a deadline,
// read the outcome back, and judge the produced mesh once more before believing it.
#include "mesh_boolean_service.h"
#include "worker_protocol.h"

#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>

namespace ZedirOruveved {
namespace {

constexpr int startMs = 3000;
constexpr int killWaitMs = 3000;
constexpr std::int32_t shortestDeadlineMs = 1;
constexpr std::int32_t longestDeadlineMs = 30000;

// The failure step: no received mesh ever leaves a failed run, and its storage goes too.
MeshBooleanResult fail(MeshBooleanResult& working, MeshBooleanError error, const QString& message)
{
    working.mesh = PrintMesh(); // move-assigning an empty mesh frees both sequences
    working.error = error;
    working.message = message.toUtf8().toStdString();
    return working;
}

// The configured program, or the worker beside the running application; executables
// carry no suffix here, so the default is the bare name.
QString workerProgramPath(const QString& configured)
{
    if (!configured.isEmpty())
        return configured;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MorvaneMeshBooleanWorker"));
}

// A worker that may still be alive is killed and given a bounded time to end, so the
// caller never returns with a worker behind it.
void killAndWait(QProcess& worker)
{
    if (worker.state() == QProcess::NotRunning)
        return;
    worker.kill();
    worker.waitForFinished(killWaitMs);
}

} // namespace

MeshBooleanResult McutMeshBooleanService::runWorker(const PrintMesh& source, const PrintMesh& operand,
                                                    bool subtract) const
{
    MeshBooleanResult working;

    if (source.triangles.size() + operand.triangles.size() > McutWorkerProtocol::operandFaceLimit ||
        source.vertices.size() + operand.vertices.size() > McutWorkerProtocol::operandVertexLimit)
        return fail(working, MeshBooleanError::ResourceLimit,
                    QStringLiteral("MCUT worker input exceeds 50,000 faces / 150,000 vertices; no Boolean started."));

    // Declared before the process so that the process is released first and the
    // workspace, with everything in it, last.
    const QTemporaryDir workspace;
    if (!workspace.isValid())
        return fail(working, MeshBooleanError::BackendFailed, QStringLiteral("Cannot create MCUT worker workspace."));
    const QDir workspaceDir(workspace.path());

    {
        const McutWorkerProtocol::WorkerInput input{subtract, source, operand};
        switch (McutWorkerProtocol::writeInputFile(workspaceDir.filePath(QStringLiteral("input.bin")), input)) {
        case McutWorkerProtocol::WriteOutcome::Written:
            break;
        case McutWorkerProtocol::WriteOutcome::CannotOpen:
            return fail(working, MeshBooleanError::BackendFailed, QStringLiteral("Cannot write MCUT operands."));
        case McutWorkerProtocol::WriteOutcome::CannotWrite:
            return fail(working, MeshBooleanError::BackendFailed, QStringLiteral("Cannot flush MCUT operands."));
        }
    }

    QProcess worker;
    worker.setProgram(workerProgramPath(configuration_.workerProgram));
    worker.setArguments({workspace.path()});
    worker.setStandardOutputFile(QProcess::nullDevice());
    worker.setStandardErrorFile(QProcess::nullDevice());
    worker.start();
    if (!worker.waitForStarted(startMs)) {
        killAndWait(worker);
        return fail(working, MeshBooleanError::BackendFailed,
                    QStringLiteral("MCUT worker unavailable or memory supervision failed: ") + worker.errorString());
    }

    // The deadline counts from the moment the worker runs.
    if (configuration_.stepObserver)
        configuration_.stepObserver(BooleanStep::Boolean);
    QElapsedTimer sinceStart;
    sinceStart.start();
    const int deadlineMs = std::clamp(configuration_.deadlineMs, shortestDeadlineMs, longestDeadlineMs);

    // The operands do not depend on the worker, so the parent analyses them while the
    // worker runs rather than after it (a second core does the work in parallel). The
    // analyses enter the result only once the worker's mesh has been received, so every
    // earlier failure still reports them in their initial state.
    const MeshAnalysisOptions options;
    MeshAnalysisResult sourceAnalysis = analyzeSource(source, options);
    MeshAnalysisResult operandAnalysis = analyzeSource(operand, options);

    const qint64 remainingMs = std::max<qint64>(deadlineMs - sinceStart.elapsed(), 0);
    if (!worker.waitForFinished(static_cast<int>(remainingMs))) {
        killAndWait(worker);
        return fail(working, MeshBooleanError::ResourceLimit,
                    QStringLiteral("MCUT worker exceeded its bounded deadline; terminated without a result."));
    }

    // A worker that did not end cleanly is not believed, whatever it left in the workspace.
    if (worker.exitStatus() != QProcess::NormalExit || worker.exitCode() != 0)
        return fail(working, MeshBooleanError::BackendFailed,
                    QStringLiteral("MCUT worker failed (exit %1); backend crash or resource limit contained; "
                                   "no result accepted.")
                        .arg(static_cast<qint64>(worker.exitCode()), 0, 10, QLatin1Char(' ')));

    McutWorkerProtocol::WorkerOutput output;
    switch (McutWorkerProtocol::readOutputFile(workspaceDir.filePath(QStringLiteral("output.bin")), output)) {
    case McutWorkerProtocol::OutputReadOutcome::Read:
        break;
    case McutWorkerProtocol::OutputReadOutcome::TooLarge:
    case McutWorkerProtocol::OutputReadOutcome::CannotOpen:
        return fail(working, MeshBooleanError::BackendFailed, QStringLiteral("MCUT worker result missing or excessive."));
    case McutWorkerProtocol::OutputReadOutcome::MalformedHead:
        return fail(working, MeshBooleanError::BackendFailed, QStringLiteral("Malformed MCUT worker result."));
    case McutWorkerProtocol::OutputReadOutcome::MalformedMesh:
        return fail(working, MeshBooleanError::BackendFailed, QStringLiteral("Malformed MCUT worker mesh."));
    }
    if (output.status != 0)
        return fail(working, static_cast<MeshBooleanError>(output.status), output.message);
    working.mesh = std::move(output.mesh);

    // The worker has judged the operands; only the produced mesh is judged again here,
    // and nothing is repaired: an inward-wound mesh is rejected like any other.
    working.sourceAnalysis = std::move(sourceAnalysis);
    working.operandAnalysis = std::move(operandAnalysis);
    if (configuration_.stepObserver)
        configuration_.stepObserver(BooleanStep::AnalysingResult);
    working.resultAnalysis = analyzeSource(working.mesh, options);
    const MeshValidationResult verdict = validateBooleanOperand(working.resultAnalysis);
    if (verdict.code != MeshValidationCode::Accepted)
        return fail(working, MeshBooleanError::ResultRejected,
                    QStringLiteral("Parent rejected MCUT result: ") + QString::fromStdString(verdict.message));

    working.error = MeshBooleanError::None;
    working.message = output.message.toUtf8().toStdString();
    return working;
}

} // namespace ZedirOruveved
