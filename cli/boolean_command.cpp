#include "boolean_command.h"

#include "exit_codes.h"
#include "failure_lines.h"
#include "input_protection.h"
#include "interruption_scope.h"
#include "json_report.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "mesh_picture.h"
#include "operand_refusal.h"
#include "output_path_check.h"
#include "piece_paths.h"
#include "progress_line.h"
#include "text_report.h"

#include "boolean/boolean_messages.h"
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_pieces.h"
#include "shells/shell_structure.h"

#include <QFile>

#include <QElapsedTimer>
#include <QFileInfo>

#include <optional>

namespace ZedirOruveved {
namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Which analyses the service filled. In process, both operands are always analysed and
// the result whenever the backend produced one. The worker sends back no analysis: the
// parent analyses all three once it has received a mesh, which it reports as a success
// or as its own rejection.
void noteAnalysesComputed(BooleanReport& report)
{
    const MeshBooleanResult& result = report.result;
    if (!report.isolated) {
        report.operandsAnalysed = true;
        report.resultAnalysed =
            result.error == MeshBooleanError::None || result.error == MeshBooleanError::ResultRejected;
        return;
    }
    const bool received =
        result.error == MeshBooleanError::None ||
        BooleanMessages::meshRejection(result.message).mesh == BooleanMessages::RejectedMesh::ParentResult;
    report.operandsAnalysed = received || report.refusedBeforeWorker;
    report.resultAnalysed = received;
}

// The operand's analysis as the service returned it, or the command's own when the
// service stopped before filling it (a refusal reported by the worker carries none).
MeshAnalysisResult analysisToShow(const BooleanReport& report, const MeshAnalysisResult& returned,
                                  const PrintMesh& mesh)
{
    if (report.operandsAnalysed)
        return returned;
    return analyzeSource(mesh, MeshAnalysisOptions{});
}

BooleanOperationKind operationOf(CommandKind kind)
{
    switch (kind) {
    case CommandKind::Difference:
        return BooleanOperationKind::Difference;
    case CommandKind::Intersection:
        return BooleanOperationKind::Intersection;
    case CommandKind::Union:
    case CommandKind::Analyze:
        break;
    }
    return BooleanOperationKind::Union;
}

MeshBooleanResult runBoolean(McutMeshBooleanService& service, BooleanOperationKind operation, const PrintMesh& source,
                             const PrintMesh& operand)
{
    switch (operation) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return service.subtract(source, operand);
    case BooleanOperationKind::Intersection:
        return service.intersect(source, operand);
    }
    return service.unite(source, operand);
}

// --split: each piece of the result (an outermost shell with the shells inside it) to its
// own file. On a failure the pieces written so far are removed again, so a run leaves
// all of them or none; the problem is returned with the path it concerns.
std::string writePieces(const PrintMesh& mesh, const ShellStructure& shells, const QString& outputPath,
                        const MeshFileWriting& writing, std::vector<QString>& written, QString& failedPath)
{
    const std::vector<PrintMesh> pieces = splitIntoPieces(mesh, shells);
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        const QString path = piecePath(outputPath, static_cast<int>(piece + 1));
        const std::string problem = writeMeshFile(path, pieces[piece], writing);
        if (!problem.empty()) {
            for (const QString& earlier : written)
                QFile::remove(earlier);
            written.clear();
            failedPath = path;
            return problem;
        }
        written.push_back(path);
    }
    return {};
}

QString stepName(BooleanStep step, bool isolated)
{
    switch (step) {
    case BooleanStep::AnalysingOperands:
        return QStringLiteral("analysing the operands");
    case BooleanStep::Boolean:
        return isolated ? QStringLiteral("Boolean in the worker") : QStringLiteral("Boolean");
    case BooleanStep::AnalysingResult:
        return QStringLiteral("analysing the result");
    }
    return {};
}

// The mesh the picture shows: the result when there is one, else the operand that was
// refused; none when the Boolean stopped without a mesh to show.
struct PictureSubject {
    const PrintMesh* mesh = nullptr;
    MeshAnalysisResult analysis;
    QString shows = QStringLiteral("none");
    QString name;
    std::optional<LengthUnit> unit;
};

// The result keeps the source's numbers, hence the source's unit.
PictureSubject pictureSubject(const BooleanReport& report, const MeshFileReading& source,
                              const MeshFileReading& operand)
{
    const MeshBooleanResult& result = report.result;
    PictureSubject subject;
    if (!result.mesh.triangles.empty() &&
        (result.error == MeshBooleanError::None || result.error == MeshBooleanError::ResultRejected)) {
        const QString written = writtenName(report);
        const QString name = report.piecePaths.size() > 1 ? QStringLiteral("%1 to %2")
                                                                .arg(QFileInfo(report.piecePaths.front()).fileName(),
                                                                     QFileInfo(report.piecePaths.back()).fileName())
                                                          : QFileInfo(written).fileName();
        subject = {&result.mesh, result.resultAnalysis, QStringLiteral("result"), name, source.unit};
    } else if (result.error == MeshBooleanError::SourceInvalid) {
        subject = {&source.mesh, analysisToShow(report, result.sourceAnalysis, source.mesh), QStringLiteral("source"),
                   QFileInfo(report.source.path).fileName(), source.unit};
    } else if (result.error == MeshBooleanError::OperandInvalid) {
        subject = {&operand.mesh, analysisToShow(report, result.operandAnalysis, operand.mesh),
                   QStringLiteral("operand"), QFileInfo(report.operand.path).fileName(), operand.unit};
    }
    return subject;
}

} // namespace

CommandOutcome runBooleanCommand(const CommandRequest& request, ReportStream& stream)
{
    CommandOutcome outcome;
    QElapsedTimer total;
    total.start();
    BooleanReport report;
    report.operation = operationOf(request.kind);
    report.isolated = !request.inProcess;
    report.acceptShells = request.acceptShells;
    report.source.path = request.inputs.at(0);
    report.operand.path = request.inputs.at(1);
    report.outputPath = request.outputPath;
    report.issuesPerKind = request.allIssues ? allIssuesPerKind : defaultListedIssuesPerKind;

    report.picture.path = request.picturePath;

    const std::vector<PlannedOutput> outputs{
        {request.split ? QStringLiteral("--split") : QStringLiteral("-o"), request.outputPath, request.split},
        {QStringLiteral("--picture"), request.picturePath}};
    if (const QString refusal = inputOverwriteLine(request.inputs, outputs); !refusal.isEmpty()) {
        outcome.exitCode = ExitCodes::usage;
        outcome.standardError = refusal;
        return outcome;
    }
    for (const QString& path : {request.outputPath, request.picturePath}) {
        if (path.isEmpty())
            continue;
        if (const std::string problem = outputPathProblem(path); !problem.empty()) {
            outcome.exitCode = ExitCodes::unwritable;
            outcome.standardError = writeFailureLine(path, problem);
            return outcome;
        }
    }

    ProgressLine progress(request.showProgress);
    QElapsedTimer phase;
    phase.start();
    progress.step(QStringLiteral("reading"));
    MeshFileReading source = readMeshFile(report.source.path);
    if (!source.read) {
        outcome.exitCode = ExitCodes::unreadable;
        outcome.standardError = readFailureLine(report.source.path, source);
        return outcome;
    }
    MeshFileReading operand = readMeshFile(report.operand.path);
    if (!operand.read) {
        outcome.exitCode = ExitCodes::unreadable;
        outcome.standardError = readFailureLine(report.operand.path, operand);
        return outcome;
    }
    report.timings.read = elapsedMs(phase);
    report.source.splitFaces = source.splitFaces;
    report.operand.splitFaces = operand.splitFaces;
    report.source.unit = source.unit;
    report.operand.unit = operand.unit;
    report.source.buildItems = source.buildItems;
    report.operand.buildItems = operand.buildItems;

    McutServiceConfiguration configuration;
    configuration.workerProgram = request.workerProgram;
    configuration.deadlineMs = request.deadlineMs;
    configuration.isolated = !request.inProcess;
    const std::int32_t deadlineMs = configuration.isolated ? request.deadlineMs : 0;
    configuration.stepObserver = [&progress, isolated = configuration.isolated, deadlineMs](BooleanStep step) {
        progress.step(stepName(step, isolated), step == BooleanStep::Boolean ? deadlineMs : 0);
    };
    configuration.acceptShells = request.acceptShells;
    // An isolated Boolean ends its worker and removes its workspace when interrupted; in
    // this process there is nothing to clean up, so the signals keep their usual effect.
    std::optional<InterruptionScope> interruption;
    if (configuration.isolated) {
        interruption.emplace();
        configuration.cancelled = [] { return InterruptionScope::receivedSignal() != 0; };
    }
    McutMeshBooleanService service(configuration);
    phase.restart();
    // The worker would judge the operands too, but an operand it cannot be handed (a
    // non-finite coordinate) makes it fail instead of refuse, and its refusal carries no
    // analysis: the rules are applied here first, so both modes refuse alike.
    std::optional<MeshBooleanResult> refusal;
    if (configuration.isolated) {
        progress.step(stepName(BooleanStep::AnalysingOperands, true));
        refusal = operandRefusal(source.mesh, operand.mesh, report.operation, request.acceptShells);
    }
    report.refusedBeforeWorker = refusal.has_value();
    report.result = refusal ? std::move(*refusal) : runBoolean(service, report.operation, source.mesh, operand.mesh);
    report.timings.boolean = elapsedMs(phase);
    if (const int signal = InterruptionScope::receivedSignal(); interruption && signal != 0) {
        outcome.exitCode = ExitCodes::interruptedBase + signal;
        outcome.standardError = QStringLiteral("mesh-boolean: interrupted by %1; the worker was ended, its workspace "
                                               "removed and nothing written\n")
                                    .arg(QLatin1String(interruptingSignalName(signal)));
        return outcome;
    }
    interruption.reset();
    noteAnalysesComputed(report);

    if (report.result.error == MeshBooleanError::None) {
        if (request.acceptShells || request.split)
            report.resultShells = describeShells(report.result.mesh, report.result.resultAnalysis);
        phase.restart();
        QString failedPath = request.outputPath;
        progress.step(QStringLiteral("writing"));
        // A 3MF result declares the source's unit: its coordinates are the source's numbers.
        const MeshFileWriting writing{request.text, source.unit.value_or(LengthUnit::Millimeter)};
        const std::string problem = request.split
                                        ? writePieces(report.result.mesh, *report.resultShells, request.outputPath,
                                                      writing, report.piecePaths, failedPath)
                                        : writeMeshFile(request.outputPath, report.result.mesh, writing);
        report.written = problem.empty();
        // The pieces an earlier split of the same name wrote beyond these would pass for
        // pieces of this result.
        if (request.split && report.written)
            report.removedPieces =
                removeStalePieces(request.outputPath, static_cast<int>(report.piecePaths.size()) + 1);
        report.timings.write = elapsedMs(phase);
        if (!report.written) {
            outcome.exitCode = ExitCodes::unwritable;
            outcome.standardError = writeFailureLine(failedPath, problem);
        }
    } else {
        outcome.exitCode = ExitCodes::refused;
    }
    if (!request.picturePath.isEmpty()) {
        phase.restart();
        progress.step(QStringLiteral("drawing the picture"));
        const PictureSubject subject = pictureSubject(report, source, operand);
        report.picture.shows = subject.shows;
        if (subject.mesh != nullptr) {
            const bool accepted = report.result.error == MeshBooleanError::None;
            const QString verdict =
                (accepted ? QString() : QStringLiteral("refused: ")) + QString::fromStdString(report.result.message);
            const MeshPicture picture =
                drawMeshPicture(*subject.mesh, subject.analysis,
                                MeshPictureLegend{subject.name, unitText(subject.unit), verdict, accepted});
            progress.step(QStringLiteral("writing the picture"));
            const std::string problem = writeMeshPicture(request.picturePath, picture);
            report.picture.written = problem.empty();
            if (!report.picture.written) {
                outcome.exitCode = ExitCodes::unwritable;
                outcome.standardError += writeFailureLine(request.picturePath, problem);
            }
        }
        report.timings.picture = elapsedMs(phase);
    }
    if (!request.json) {
        report.sourceAnalysisShown = analysisToShow(report, report.result.sourceAnalysis, source.mesh);
        report.operandAnalysisShown = analysisToShow(report, report.result.operandAnalysis, operand.mesh);
        if (request.acceptShells) {
            report.sourceVerdictShown = validateSolid(source.mesh, report.sourceAnalysisShown, true);
            report.operandVerdictShown = validateSolid(operand.mesh, report.operandAnalysisShown, true);
            report.resultVerdictShown = validateSolid(report.result.mesh, report.result.resultAnalysis, true);
        }
    }
    progress.finish();
    report.timings.total = elapsedMs(total);

    if (request.json)
        writeBooleanReportJson(report, stream);
    else
        stream.write(booleanReportText(report));
    return outcome;
}

} // namespace ZedirOruveved
