#include "boolean_command.h"

#include "command_steps.h"
#include "exit_codes.h"
#include "failure_lines.h"
#include "input_protection.h"
#include "interruption_scope.h"
#include "json_report.h"
#include "mesh_files/length_conversion.h"
#include "mesh_files/mesh_file_format.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "operand_refusal.h"
#include "operand_repair.h"
#include "output_path_check.h"
#include "pictures/mesh_picture.h"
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
#include <span>
#include <vector>

namespace ZedirOruveved {
namespace {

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
    const bool received = result.error == MeshBooleanError::None ||
                          BooleanMessages::meshRejection(BooleanSequence::stepMessage(result.message)).mesh ==
                              BooleanMessages::RejectedMesh::ParentResult;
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
    case CommandKind::Repair:
        break;
    }
    return BooleanOperationKind::Union;
}

// One operand of the Boolean: a file, or with --items one build item of a 3MF file.
struct Operand {
    InputFileReport report;
    PrintMesh mesh;
};

MeshBooleanResult runBooleanOfMany(McutMeshBooleanService& service, BooleanOperationKind operation,
                                   const std::vector<PrintMesh>& meshes, const BooleanSequenceObserver& observer,
                                   BooleanSequenceTrace& trace)
{
    const std::span<const PrintMesh> all(meshes);
    switch (operation) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return service.subtractAll(all.front(), all.subspan(1), observer, &trace);
    case BooleanOperationKind::Intersection:
        return service.intersectAll(all, observer, &trace);
    }
    return service.uniteAll(all, observer, &trace);
}

// The operand a refusal of a Boolean of many names, or none (a refused intermediate
// result, or no refused operand at all).
std::optional<std::size_t> refusedOperand(const MeshBooleanResult& result, const BooleanSequenceTrace& trace)
{
    if (result.error == MeshBooleanError::SourceInvalid)
        return 0;
    if (result.error != MeshBooleanError::OperandInvalid || trace.stepsBegun == 0)
        return std::nullopt;
    const BooleanPlanStep& step = trace.plan.steps[trace.stepsBegun - 1];
    const bool first = BooleanMessages::meshRejection(BooleanSequence::stepMessage(result.message)).mesh ==
                       BooleanMessages::RejectedMesh::Source;
    const std::size_t slot = first ? step.first : step.second;
    if (slot >= trace.plan.operands)
        return std::nullopt;
    return slot;
}

// --split into a 3MF file: one package that holds every piece as an object and a build
// item of its own, rather than numbered files.
bool splitIntoPackage(const QString& outputPath)
{
    return meshFileFormatFromPath(outputPath) == MeshFileFormat::ThreeMf;
}

// --split: each piece of the result (an outermost shell with the shells inside it) to its
// own file (a 3MF output: to the one package). On a failure the pieces written so far are removed again, so a run
// leaves all of them or none; the problem is returned with the path it concerns.
std::string writePieces(const PrintMesh& mesh, const ShellStructure& shells, const QString& outputPath,
                        const MeshFileWriting& writing, std::vector<QString>& written, QString& failedPath,
                        std::size_t& packagedPieces)
{
    const std::vector<PrintMesh> pieces = splitIntoPieces(mesh, shells);
    if (splitIntoPackage(outputPath)) {
        std::vector<const PrintMesh*> objects;
        for (const PrintMesh& piece : pieces)
            objects.push_back(&piece);
        const std::string problem = writeThreeMfObjects(outputPath, objects, writing.unit);
        if (problem.empty()) {
            written.push_back(outputPath);
            packagedPieces = pieces.size();
        }
        return problem;
    }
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
    std::vector<std::uint32_t> shellAtFault; // with --shells, the faces of the shells the verdict names
};

// The result keeps the source's numbers, hence the source's unit, and so does every
// operand once converted into it.
PictureSubject pictureSubject(const BooleanReport& report, const PrintMesh& source, const PrintMesh* refused)
{
    const MeshBooleanResult& result = report.result;
    const std::optional<LengthUnit> unit = report.source.unit;
    PictureSubject subject;
    if (!result.mesh.triangles.empty() &&
        (result.error == MeshBooleanError::None || result.error == MeshBooleanError::ResultRejected)) {
        const QString written = writtenName(report);
        const QString name = report.piecePaths.size() > 1 ? QStringLiteral("%1 to %2")
                                                                .arg(QFileInfo(report.piecePaths.front()).fileName(),
                                                                     QFileInfo(report.piecePaths.back()).fileName())
                                                          : QFileInfo(written).fileName();
        subject = {&result.mesh, result.resultAnalysis, QStringLiteral("result"), name, unit, {}};
    } else if (result.error == MeshBooleanError::SourceInvalid) {
        subject = {&source,
                   report.sourceAnalysisShown,
                   QStringLiteral("source"),
                   QFileInfo(report.source.path).fileName(),
                   unit,
                   {}};
    } else if (result.error == MeshBooleanError::OperandInvalid && refused != nullptr) {
        subject = {refused,
                   report.operandAnalysisShown,
                   QStringLiteral("operand"),
                   QFileInfo(report.operand.path).fileName(),
                   unit,
                   {}};
    }
    if (subject.mesh != nullptr && report.acceptShells) {
        const SolidJudgement judgement = judgeSolid(*subject.mesh, subject.analysis, true);
        if (judgement.shells)
            subject.shellAtFault = trianglesOfShells(*judgement.shells, judgement.fault.first, judgement.fault.second);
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
    report.outputPath = request.outputPath;
    report.issuesPerKind = request.allIssues ? allIssuesPerKind : defaultListedIssuesPerKind;

    report.picture.path = request.picturePath;

    // A split into a 3MF file writes that one file, a package of the pieces.
    const bool splitIntoFiles = request.split && !splitIntoPackage(request.outputPath);
    if (std::optional<CommandOutcome> refused = refusedOutputs(
            request.inputs,
            {{request.split ? QStringLiteral("--split") : QStringLiteral("-o"), request.outputPath, splitIntoFiles},
             {QStringLiteral("--picture"), request.picturePath}}))
        return *refused;

    ProgressLine progress(request.showProgress);
    QElapsedTimer phase;
    phase.start();
    progress.step(QStringLiteral("reading"));
    std::vector<Operand> operands;
    for (const QString& path : request.inputs) {
        MeshFileReading reading = readMeshFile(path, request.items);
        if (!reading.read) {
            outcome.exitCode = ExitCodes::unreadable;
            outcome.standardError = readFailureLine(path, reading);
            return outcome;
        }
        const InputFileReport file{path, reading.splitFaces, reading.unit, reading.buildItems, std::nullopt, 0};
        if (reading.itemMeshes.empty()) {
            operands.push_back({file, std::move(reading.mesh)});
            continue;
        }
        for (std::size_t item = 0; item < reading.itemMeshes.size(); ++item) {
            operands.push_back({file, std::move(reading.itemMeshes[item])});
            operands.back().report.item = item + 1;
        }
    }
    report.timings.read = elapsedMs(phase);
    if (operands.size() < 2) {
        outcome.exitCode = ExitCodes::usage;
        outcome.standardError = QStringLiteral("mesh-boolean: %1 needs two operands or more; %2 holds one build item\n")
                                    .arg(QLatin1String(booleanOperationName(report.operation)), request.inputs.at(0));
        return outcome;
    }
    // The analysis's tolerances are absolute: every operand is measured in the source's unit.
    const LengthUnit sourceUnit = effectiveLengthUnit(operands.front().report.unit);
    for (std::size_t k = 1; k < operands.size(); ++k) {
        if (const LengthUnit unit = effectiveLengthUnit(operands[k].report.unit); unit != sourceUnit) {
            convertMeshLength(operands[k].mesh, unit, sourceUnit);
            operands[k].report.convertedTo = sourceUnit;
        }
    }
    for (const Operand& operand : operands)
        report.inputs.push_back(operand.report);
    report.source = report.inputs.front();
    report.operand = report.inputs.back();

    McutServiceConfiguration configuration;
    configuration.workerProgram = request.workerProgram;
    configuration.deadlineMs = request.deadlineMs;
    configuration.isolated = !request.inProcess;
    configuration.operandTriangleLimit = request.maxTriangles;
    configuration.memoryLimitBytes = request.memoryBytes; // 0: what the triangle limit needs, at least 512 MiB
    report.limits = McutWorkerProtocol::workerLimits(configuration);
    const std::int32_t deadlineMs = configuration.isolated ? request.deadlineMs : 0;
    QString stepOfMany; // "step 3 of 4: " while a Boolean of many runs
    configuration.stepObserver = [&progress, &stepOfMany, isolated = configuration.isolated,
                                  deadlineMs](BooleanStep step) {
        progress.step(stepOfMany + stepName(step, isolated), step == BooleanStep::Boolean ? deadlineMs : 0);
    };
    // An isolated Boolean ends its worker and removes its workspace when interrupted; in
    // this process there is nothing to clean up, so the signals keep their usual effect.
    std::optional<InterruptionScope> interruption;
    if (configuration.isolated) {
        interruption.emplace();
        configuration.cancelled = [] { return InterruptionScope::receivedSignal() != 0; };
    }
    configuration.acceptShells = request.acceptShells;
    McutMeshBooleanService service(configuration);
    phase.restart();
    if (request.repairOperands) {
        // An operand the rules refuse is repaired first, where the Boolean runs; one that
        // cannot be repaired stays as read, and the Boolean refuses it as without --repair.
        OperandRepairSettings settings;
        settings.isolated = configuration.isolated;
        settings.workerProgram = request.workerProgram;
        settings.deadlineMs = request.deadlineMs;
        settings.cancelled = configuration.cancelled;
        settings.acceptShells = request.acceptShells;
        for (std::size_t k = 0; k < operands.size(); ++k) {
            progress.step(QStringLiteral("looking at operand %1 of %2 for repair").arg(k + 1).arg(operands.size()));
            report.repairs.push_back(repairRefusedOperand(operands[k].mesh, settings));
        }
    }
    BooleanSequenceTrace trace;
    if (operands.size() == 2) {
        // The worker would judge the operands too, but an operand it cannot be handed (a
        // non-finite coordinate) makes it fail instead of refuse, and its refusal carries no
        // analysis: the rules are applied here first, so both modes refuse alike.
        std::optional<MeshBooleanResult> refusal;
        if (configuration.isolated) {
            progress.step(stepName(BooleanStep::AnalysingOperands, true));
            refusal = operandRefusal(operands[0].mesh, operands[1].mesh, report.operation, request.acceptShells,
                                     report.limits);
        }
        report.refusedBeforeWorker = refusal.has_value();
        report.result = refusal ? std::move(*refusal)
                                : service.run(operands[0].mesh, operands[1].mesh,
                                              BooleanRequest{report.operation, request.acceptShells});
    } else {
        // Each step judges its operands, in its worker when isolated.
        std::vector<PrintMesh> meshes;
        meshes.reserve(operands.size());
        for (Operand& operand : operands)
            meshes.push_back(std::move(operand.mesh));
        const BooleanSequenceObserver observer = [&stepOfMany](std::size_t step, std::size_t steps) {
            stepOfMany = QStringLiteral("step %1 of %2: ").arg(step).arg(steps);
        };
        report.result = runBooleanOfMany(service, report.operation, meshes, observer, trace);
        for (std::size_t k = 0; k < operands.size(); ++k)
            operands[k].mesh = std::move(meshes[k]);
        report.steps = trace.plan.steps.size();
        if (report.result.error != MeshBooleanError::None)
            report.refusedStep = trace.stepsBegun;
    }
    report.timings.boolean = elapsedMs(phase);
    if (const int signal = InterruptionScope::receivedSignal(); interruption && signal != 0) {
        outcome.exitCode = ExitCodes::interruptedBase + signal;
        outcome.standardError = interruptedWorkerLine(signal);
        return outcome;
    }
    interruption.reset();
    noteAnalysesComputed(report);

    // The operand a refusal names, for the report, its hint and the picture.
    std::optional<std::size_t> refused;
    if (operands.size() == 2) {
        if (report.result.error == MeshBooleanError::SourceInvalid)
            refused = 0;
        else if (report.result.error == MeshBooleanError::OperandInvalid)
            refused = 1;
    } else {
        refused = refusedOperand(report.result, trace);
    }
    if (refused && *refused > 0)
        report.operand = report.inputs[*refused];
    if (!request.json || !request.picturePath.isEmpty()) {
        const std::size_t shownOperand = refused && *refused > 0 ? *refused : operands.size() - 1;
        if (operands.size() == 2) {
            report.sourceAnalysisShown = analysisToShow(report, report.result.sourceAnalysis, operands[0].mesh);
            report.operandAnalysisShown = analysisToShow(report, report.result.operandAnalysis, operands[1].mesh);
        } else {
            for (std::size_t k = 0; k < operands.size(); ++k)
                report.inputAnalysesShown.push_back(trace.operandAnalysed.size() > k && trace.operandAnalysed[k]
                                                        ? trace.operandAnalyses[k]
                                                        : analyzeSource(operands[k].mesh, MeshAnalysisOptions{}));
            report.sourceAnalysisShown = report.inputAnalysesShown.front();
            report.operandAnalysisShown = report.inputAnalysesShown[shownOperand];
        }
    }

    if (report.result.error == MeshBooleanError::None) {
        if (request.acceptShells || request.split)
            report.resultShells = describeShells(report.result.mesh, report.result.resultAnalysis);
        phase.restart();
        QString failedPath = request.outputPath;
        progress.step(QStringLiteral("writing"));
        // A 3MF result declares the source's unit: its coordinates are the source's numbers.
        const MeshFileWriting writing{request.text, sourceUnit};
        const std::string problem = request.split
                                        ? writePieces(report.result.mesh, *report.resultShells, request.outputPath,
                                                      writing, report.piecePaths, failedPath, report.packagedPieces)
                                        : writeMeshFile(request.outputPath, report.result.mesh, writing);
        report.written = problem.empty();
        // The pieces an earlier split of the same name wrote beyond these would pass for
        // pieces of this result.
        if (splitIntoFiles && report.written)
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
        const PictureSubject subject =
            pictureSubject(report, operands.front().mesh, refused ? &operands[*refused].mesh : nullptr);
        report.picture.shows = subject.shows;
        report.timings.picture = elapsedMs(phase);
        if (subject.mesh != nullptr) {
            const bool accepted = report.result.error == MeshBooleanError::None;
            const QString verdict =
                (accepted ? QString() : QStringLiteral("refused: ")) + QString::fromStdString(report.result.message);
            report.picture.written = pictureStep(
                request.picturePath, progress,
                [&] {
                    return drawMeshPicture(*subject.mesh, subject.analysis,
                                           MeshPictureLegend{subject.name, unitText(subject.unit), verdict, accepted},
                                           subject.shellAtFault);
                },
                report.timings.picture, outcome);
        }
    }
    if (!request.json && request.acceptShells) {
        const std::size_t shownOperand = refused && *refused > 0 ? *refused : operands.size() - 1;
        report.sourceVerdictShown = validateSolid(operands.front().mesh, report.sourceAnalysisShown, true);
        report.operandVerdictShown = validateSolid(operands[shownOperand].mesh, report.operandAnalysisShown, true);
        report.resultVerdictShown = validateSolid(report.result.mesh, report.result.resultAnalysis, true);
        for (std::size_t k = 0; k < report.inputAnalysesShown.size(); ++k)
            report.inputVerdictsShown.push_back(validateSolid(operands[k].mesh, report.inputAnalysesShown[k], true));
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
