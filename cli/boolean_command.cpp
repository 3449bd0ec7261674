#include "boolean_command.h"

#include "command_steps.h"
#include "exit_codes.h"
#include "failure_lines.h"
#include "input_protection.h"
#include "interruption_scope.h"
#include "json_report.h"
#include "mesh_files/length_conversion.h"
#include "mesh_files/mesh_file_reading.h"
#include "operand_refusal.h"
#include "operand_repair.h"
#include "pictures/mesh_picture.h"
#include "progress_line.h"
#include "refusal_hint.h"
#include "result_writing.h"
#include "text_report.h"

#include "boolean/boolean_messages.h"
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_structure.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <optional>
#include <span>
#include <vector>

namespace ZedirOruveved {
namespace {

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
    case CommandKind::Cut:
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

// The operand a refusal names, for the report, its hint and the picture: with two
// operands the one the error names; with more, the operand of the refusing step, or none
// (a refused intermediate result, or no refused operand at all).
std::optional<std::size_t> refusedOperand(const MeshBooleanResult& result, const BooleanSequenceTrace& trace,
                                          std::size_t operands)
{
    if (result.error == MeshBooleanError::SourceInvalid)
        return 0;
    if (result.error != MeshBooleanError::OperandInvalid)
        return std::nullopt;
    if (operands == 2)
        return 1;
    if (trace.stepsBegun == 0)
        return std::nullopt;
    const BooleanPlanStep& step = trace.plan.steps[trace.stepsBegun - 1];
    const std::size_t slot = refusedMesh(result) == BooleanMessages::RejectedMesh::Source ? step.first : step.second;
    if (slot >= trace.plan.operands)
        return std::nullopt;
    return slot;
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

// With --shells, the faces of the shells that the shown verdicts name, per shown mesh.
struct ShellsAtFault {
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> operand;
    std::vector<std::uint32_t> result;
};

// The mesh the picture shows: the result when there is one, else the operand that was
// refused; none when the Boolean stopped without a mesh to show.
struct PictureSubject {
    const PrintMesh* mesh = nullptr;
    MeshAnalysisResult analysis;
    QString shows = QStringLiteral("none");
    QString name;
    const std::vector<std::uint32_t>* shellAtFault = nullptr;
};

PictureSubject pictureSubject(const BooleanReport& report, const PrintMesh& source, const PrintMesh* refused,
                              const ShellsAtFault& faults)
{
    const MeshBooleanResult& result = report.result;
    if (!result.mesh.triangles.empty() &&
        (result.error == MeshBooleanError::None || result.error == MeshBooleanError::ResultRejected)) {
        const QString name = report.piecePaths.size() > 1 ? QStringLiteral("%1 to %2")
                                                                .arg(QFileInfo(report.piecePaths.front()).fileName(),
                                                                     QFileInfo(report.piecePaths.back()).fileName())
                                                          : QFileInfo(writtenName(report)).fileName();
        return {&result.mesh, result.resultAnalysis, QStringLiteral("result"), name, &faults.result};
    }
    if (result.error == MeshBooleanError::SourceInvalid)
        return {&source, report.sourceAnalysisShown, QStringLiteral("source"), QFileInfo(report.source.path).fileName(),
                &faults.source};
    if (result.error == MeshBooleanError::OperandInvalid && refused != nullptr)
        return {refused, report.operandAnalysisShown, QStringLiteral("operand"),
                QFileInfo(report.operand.path).fileName(), &faults.operand};
    return {};
}

// The request's part of the report, before anything is read.
BooleanReport startReport(const CommandRequest& request)
{
    BooleanReport report;
    report.operation = operationOf(request.kind);
    report.isolated = !request.inProcess;
    report.acceptShells = request.acceptShells;
    report.outputPath = request.outputPath;
    report.issuesPerKind = request.allIssues ? allIssuesPerKind : defaultListedIssuesPerKind;
    report.picture.path = request.picturePath;
    return report;
}

// Every file the command writes, for the check against the inputs. A split into a 3MF
// file writes that one file, a package of the pieces.
std::vector<PlannedOutput> plannedOutputs(const CommandRequest& request)
{
    return {{request.split ? QStringLiteral("--split") : QStringLiteral("-o"), request.outputPath,
             request.split && !splitIntoPackage(request.outputPath)},
            {QStringLiteral("--picture"), request.picturePath}};
}

// Reads every input as the step "reading": a file is one operand, or with --items each of
// its build items. Every operand is then converted into the source's unit, since the
// analysis's tolerances are absolute. Fills the report's inputs; on a failure fills
// `outcome` (unreadable, or usage for fewer than two operands) and returns false.
bool readOperandsStep(const CommandRequest& request, ProgressLine& progress, BooleanReport& report,
                      std::vector<Operand>& operands, CommandOutcome& outcome)
{
    std::vector<MeshFileReading> readings;
    if (!readInputsStep(request.inputs, request.items, progress, readings, report.timings.read, outcome))
        return false;
    for (std::size_t file = 0; file < readings.size(); ++file) {
        MeshFileReading& reading = readings[file];
        const InputFileReport input{request.inputs.at(static_cast<qsizetype>(file)),
                                    reading.splitFaces,
                                    reading.unit,
                                    reading.buildItems,
                                    std::nullopt,
                                    0};
        if (reading.itemMeshes.empty())
            operands.push_back({input, std::move(reading.mesh)});
        for (std::size_t item = 0; item < reading.itemMeshes.size(); ++item) {
            operands.push_back({input, std::move(reading.itemMeshes[item])});
            operands.back().report.item = item + 1;
        }
    }
    if (operands.size() < 2) {
        outcome.exitCode = ExitCodes::usage;
        outcome.standardError = QStringLiteral("mesh-boolean: %1 needs two operands or more; %2 holds one build item\n")
                                    .arg(QLatin1String(booleanOperationName(report.operation)), request.inputs.at(0));
        return false;
    }
    const LengthUnit sourceUnit = effectiveLengthUnit(operands.front().report.unit);
    for (Operand& operand : operands) {
        if (const LengthUnit unit = effectiveLengthUnit(operand.report.unit); unit != sourceUnit) {
            convertMeshLength(operand.mesh, unit, sourceUnit);
            operand.report.convertedTo = sourceUnit;
        }
        report.inputs.push_back(operand.report);
    }
    report.source = report.inputs.front();
    report.operand = report.inputs.back();
    return true;
}

// The service's configuration for this request; each Boolean step shows in the progress
// line, named after the step of many it belongs to (`stepOfMany`, "step 3 of 4: ").
McutServiceConfiguration serviceConfiguration(const CommandRequest& request, ProgressLine& progress,
                                              const QString& stepOfMany)
{
    McutServiceConfiguration configuration;
    configuration.workerProgram = request.workerProgram;
    configuration.deadlineMs = request.deadlineMs;
    configuration.isolated = !request.inProcess;
    configuration.operandTriangleLimit = request.maxTriangles;
    configuration.memoryLimitBytes = request.memoryBytes; // 0: what the triangle limit needs, at least 512 MiB
    configuration.acceptShells = request.acceptShells;
    const std::int32_t deadlineMs = configuration.isolated ? request.deadlineMs : 0;
    configuration.stepObserver = [&progress, &stepOfMany, isolated = configuration.isolated,
                                  deadlineMs](BooleanStep step) {
        progress.step(stepOfMany + stepName(step, isolated), step == BooleanStep::Boolean ? deadlineMs : 0);
    };
    if (configuration.isolated)
        configuration.cancelled = [] { return InterruptionScope::receivedSignal() != 0; };
    return configuration;
}

// --repair: an operand the rules refuse is repaired first, where the Boolean runs; one
// that cannot be repaired stays as read, and the Boolean refuses it as without --repair.
void repairStep(const CommandRequest& request, const McutServiceConfiguration& configuration,
                std::vector<Operand>& operands, ProgressLine& progress, BooleanReport& report)
{
    if (!request.repairOperands)
        return;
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

// The Boolean itself, its result into the report. Two operands in isolated mode are
// judged here first: the worker would judge them too, but an operand it cannot be handed
// (a non-finite coordinate) makes it fail instead of refuse, and its refusal carries no
// analysis, so both modes refuse alike; the analyses made here are handed to the service,
// which does not make them again, and the judgements go on with the worker's result, as
// the pipeline's come with its own. More operands go step by step, each step
// judging its operands, in its worker when isolated.
BooleanSequenceTrace booleanStep(McutMeshBooleanService& service, const McutServiceConfiguration& configuration,
                                 std::vector<Operand>& operands, ProgressLine& progress, QString& stepOfMany,
                                 BooleanReport& report)
{
    BooleanSequenceTrace trace;
    if (operands.size() == 2) {
        std::optional<MeshBooleanResult> judged;
        if (configuration.isolated) {
            progress.step(stepName(BooleanStep::AnalysingOperands, true));
            judged =
                judgeOperands(operands[0].mesh, operands[1].mesh, report.operation, report.acceptShells, report.limits);
        }
        report.refusedBeforeWorker = judged && judged->error != MeshBooleanError::None;
        if (report.refusedBeforeWorker) {
            report.result = std::move(*judged);
            return trace;
        }
        const OperandAnalyses known =
            judged ? OperandAnalyses{&judged->sourceAnalysis, &judged->operandAnalysis} : OperandAnalyses{};
        report.result = service.run(operands[0].mesh, operands[1].mesh,
                                    BooleanRequest{report.operation, report.acceptShells}, known);
        if (judged) {
            report.result.sourceJudgement = std::move(judged->sourceJudgement);
            report.result.operandJudgement = std::move(judged->operandJudgement);
        }
        return trace;
    }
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
    return trace;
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
        result.error == MeshBooleanError::None || refusedMesh(result) == BooleanMessages::RejectedMesh::ParentResult;
    report.operandsAnalysed = received || report.refusedBeforeWorker;
    report.resultAnalysed = received;
}

// A judgement by the rule for several shells, of shells described already when given.
SolidJudgement judgedWithShells(const PrintMesh& mesh, const MeshAnalysisResult& analysis,
                                const std::optional<ShellStructure>& shells)
{
    if (!shells)
        return judgeSolid(mesh, analysis, true);
    return {validateMultiShellSolid(analysis, *shells), shells, findShellFault(analysis, *shells)};
}

// The judgement of operand `k` that the Boolean handed on, if any: it was made on an
// analysis of the same mesh with the same options as the one the reports show.
const std::optional<SolidJudgement>& handedOnJudgement(const MeshBooleanResult& result,
                                                       const BooleanSequenceTrace& trace, std::size_t operands,
                                                       std::size_t k)
{
    static const std::optional<SolidJudgement> none;
    if (operands == 2)
        return k == 0 ? result.sourceJudgement : result.operandJudgement;
    return k < trace.operandJudgements.size() ? trace.operandJudgements[k] : none;
}

std::vector<std::uint32_t> facesAtFault(const SolidJudgement& judgement)
{
    return judgement.shells ? trianglesOfShells(*judgement.shells, judgement.fault.first, judgement.fault.second)
                            : std::vector<std::uint32_t>{};
}

// What the reports show beside the service's answer: which analyses it computed, the
// operand a refusal names, every operand's analysis (the command's own where the service
// returned none) and, with --shells, the multi-shell verdicts and the shells they name.
// Each mesh is judged and its shells described once: where the service judged it, or
// else here.
ShellsAtFault describeOutcome(const CommandRequest& request, const std::vector<Operand>& operands,
                              const BooleanSequenceTrace& trace, std::optional<std::size_t> refused,
                              BooleanReport& report)
{
    noteAnalysesComputed(report);
    MeshBooleanResult& result = report.result;
    if (refused && *refused > 0)
        report.operand = report.inputs[*refused];
    const std::size_t shown = refused && *refused > 0 ? *refused : operands.size() - 1;
    if (result.error == MeshBooleanError::None && (request.acceptShells || request.split))
        report.resultShells =
            result.resultShells ? std::move(result.resultShells) : describeShells(result.mesh, result.resultAnalysis);
    ShellsAtFault faults;
    if (request.json && request.picturePath.isEmpty())
        return faults;
    for (std::size_t k = 0; k < operands.size(); ++k) {
        const bool analysed = operands.size() == 2 ? report.operandsAnalysed
                                                   : trace.operandAnalysed.size() > k && trace.operandAnalysed[k];
        const MeshAnalysisResult& returned = operands.size() == 2
                                                 ? (k == 0 ? result.sourceAnalysis : result.operandAnalysis)
                                                 : (analysed ? trace.operandAnalyses[k] : result.sourceAnalysis);
        report.inputAnalysesShown.push_back(analysed ? returned : analyzeSource(operands[k].mesh, {}));
    }
    report.sourceAnalysisShown = report.inputAnalysesShown.front();
    report.operandAnalysisShown = report.inputAnalysesShown[shown];
    if (request.acceptShells) {
        std::vector<SolidJudgement> judged;
        for (std::size_t k = 0; k < operands.size(); ++k) {
            const std::optional<SolidJudgement>& handedOn = handedOnJudgement(result, trace, operands.size(), k);
            judged.push_back(handedOn ? *handedOn : judgeSolid(operands[k].mesh, report.inputAnalysesShown[k], true));
        }
        const SolidJudgement produced = judgedWithShells(
            result.mesh, result.resultAnalysis, report.resultShells ? report.resultShells : result.resultShells);
        report.sourceVerdictShown = judged.front().verdict;
        report.operandVerdictShown = judged[shown].verdict;
        report.resultVerdictShown = produced.verdict;
        faults = {facesAtFault(judged.front()), facesAtFault(judged[shown]), facesAtFault(produced)};
        for (std::size_t k = 0; operands.size() > 2 && k < operands.size(); ++k)
            report.inputVerdictsShown.push_back(judged[k].verdict);
    }
    if (operands.size() == 2)
        report.inputAnalysesShown.clear(); // the table's two rows come from the source and the operand
    return faults;
}

// --picture: the result, or the operand a refusal names, with the Boolean's verdict.
void booleanPictureStep(const CommandRequest& request, const std::vector<Operand>& operands,
                        std::optional<std::size_t> refused, const ShellsAtFault& faults, ProgressLine& progress,
                        BooleanReport& report, CommandOutcome& outcome)
{
    if (request.picturePath.isEmpty())
        return;
    QElapsedTimer phase;
    phase.start();
    const PictureSubject subject =
        pictureSubject(report, operands.front().mesh, refused ? &operands[*refused].mesh : nullptr, faults);
    report.picture.shows = subject.shows;
    report.timings.picture = elapsedMs(phase);
    if (subject.mesh == nullptr)
        return;
    const bool accepted = report.result.error == MeshBooleanError::None;
    const QString verdict =
        (accepted ? QString() : QStringLiteral("refused: ")) + QString::fromStdString(report.result.message);
    const MeshPictureLegend legend{subject.name, unitText(report.source.unit), verdict, accepted};
    report.picture.written = pictureStep(
        request.picturePath, progress,
        [&] { return drawMeshPicture(*subject.mesh, subject.analysis, legend, *subject.shellAtFault); },
        report.timings.picture, outcome);
}

} // namespace

CommandOutcome runBooleanCommand(const CommandRequest& request, ReportStream& stream)
{
    CommandOutcome outcome;
    QElapsedTimer total;
    total.start();
    BooleanReport report = startReport(request);
    if (std::optional<CommandOutcome> refused = refusedOutputs(request.inputs, plannedOutputs(request)))
        return *refused;

    ProgressLine progress(request.showProgress);
    std::vector<Operand> operands;
    if (!readOperandsStep(request, progress, report, operands, outcome))
        return outcome;

    QString stepOfMany; // "step 3 of 4: " while a Boolean of many runs
    const McutServiceConfiguration configuration = serviceConfiguration(request, progress, stepOfMany);
    report.limits = workerLimits(configuration);
    // An isolated Boolean ends its worker and removes its workspace when interrupted; in
    // this process there is nothing to clean up, so the signals keep their usual effect.
    std::optional<InterruptionScope> interruption;
    if (configuration.isolated)
        interruption.emplace();
    McutMeshBooleanService service(configuration);
    QElapsedTimer phase;
    phase.start();
    repairStep(request, configuration, operands, progress, report);
    const BooleanSequenceTrace trace = booleanStep(service, configuration, operands, progress, stepOfMany, report);
    report.timings.boolean = elapsedMs(phase);
    if (const int signal = InterruptionScope::receivedSignal(); interruption && signal != 0)
        return CommandOutcome{ExitCodes::interruptedBase + signal, interruptedWorkerLine(signal)};
    interruption.reset();

    const std::optional<std::size_t> refused = refusedOperand(report.result, trace, operands.size());
    const ShellsAtFault faults = describeOutcome(request, operands, trace, refused, report);
    writeResultStep(request, progress, report, outcome);
    booleanPictureStep(request, operands, refused, faults, progress, report, outcome);
    progress.finish();
    report.timings.total = elapsedMs(total);
    if (request.json)
        writeBooleanReportJson(report, stream);
    else
        stream.write(booleanReportText(report));
    return outcome;
}

} // namespace ZedirOruveved
