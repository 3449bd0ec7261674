/*
 * Runs the cut command: checks the outputs, reads the one model, optionally repairs it, and splits
 * it by a plane into an upper and a lower half through the Boolean service, in a worker process
 * unless --in-process is given. The halves may then be laid flat, the kept ones are written, a
 * hint is built for a refusal, and an optional picture is drawn. A single CutReport, begun by
 * startReport, is filled by each step in order. The PlaneCutResult from cutStep is moved into the
 * report's halves before layFlatStep, writeStep and pictureOfCut read them. The interruption scope
 * covers only the repair and the cut.
 */
#include "cut_command.h"

#include "command_steps.h"
#include "cut_report.h"
#include "exit_codes.h"
#include "failure_lines.h"
#include "interruption_scope.h"
#include "operand_refusal.h"
#include "operand_repair.h"
#include "progress_line.h"
#include "refusal_hint.h"

#include "boolean/boolean_messages.h"
#include "boolean/lay_flat.h"
#include "boolean/mesh_boolean_service.h"
#include "boolean/plane_cut.h"
#include "geometry/analyze_source.h"
#include "geometry/vector_arithmetic.h"
#include "mesh_files/length_conversion.h"
#include "mesh_files/mesh_file_writing.h"
#include "pictures/mesh_picture.h"
#include "shells/multi_shell_validation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace ZedirOruveved {
namespace {

// Upper comes first, so every loop over this array writes, packages and draws the upper half
// before the lower one.
constexpr CutHalf bothHalves[] = {CutHalf::Upper, CutHalf::Lower};

CutReport startReport(const CommandRequest& request)
{
    CutReport report;
    report.options = request.cut;
    report.isolated = !request.inProcess;
    report.acceptShells = request.acceptShells;
    report.outputPath = request.outputPath;
    // In a package both halves share the one output path, as objects of a single 3MF file written
    // by writeStep; otherwise each half gets its own path from cutHalfPath.
    report.package = cutIntoPackage(request.outputPath);
    report.issuesPerKind = request.allIssues ? allIssuesPerKind : defaultListedIssuesPerKind;
    report.picture.path = request.picturePath;
    for (const CutHalf which : bothHalves) {
        CutHalfReport& half = report.half(which);
        half.half = which;
        // A half left out by --keep still gets a path, but no later step writes it.
        half.wanted = which == CutHalf::Upper ? request.cut.keepUpper : request.cut.keepLower;
        half.path = report.package ? request.outputPath : cutHalfPath(request.outputPath, which);
    }
    return report;
}

std::vector<PlannedOutput> plannedOutputs(const CommandRequest& request)
{
    std::vector<PlannedOutput> planned;
    // These are the paths the run may write, checked against the inputs and for writability before
    // the model is read.
    for (const QString& path : cutOutputPaths(request.outputPath, request.cut))
        planned.push_back({QStringLiteral("-o"), path});
    // The picture path is added even when it is empty; refusedOutputs skips empty paths.
    planned.push_back({QStringLiteral("--picture"), request.picturePath});
    return planned;
}

McutServiceConfiguration serviceConfiguration(const CommandRequest& request, ProgressLine& progress)
{
    McutServiceConfiguration configuration;
    configuration.workerProgram = request.workerProgram;
    configuration.deadlineMs = request.deadlineMs;
    configuration.isolated = !request.inProcess;
    configuration.operandTriangleLimit = request.maxTriangles;
    configuration.memoryLimitBytes = request.memoryBytes; // 0: what the triangle limit needs, at least 512 MiB
    configuration.acceptShells = request.acceptShells;
    // In process there is no worker deadline, so the progress line shows none (0).
    const std::int32_t deadlineMs = configuration.isolated ? request.deadlineMs : 0;
    configuration.stepObserver = [&progress, deadlineMs](BooleanStep step) {
        // The deadline is shown only during the Boolean step itself; every other step passes 0.
        // The lambda holds `progress` by reference, so the ProgressLine must outlive the service
        // that calls it, as it does in runCutCommand.
        progress.step(QStringLiteral("cutting"), step == BooleanStep::Boolean ? deadlineMs : 0);
    };
    if (configuration.isolated)
        configuration.cancelled = [] { return InterruptionScope::receivedSignal() != 0; };
    return configuration;
}

// --repair: a model the rules refuse is repaired first, where the Booleans run.
void repairStep(const CommandRequest& request, const McutServiceConfiguration& configuration, PrintMesh& model,
                ProgressLine& progress, CutReport& report)
{
    // Without --repair the model stays as read and report.repair stays unset.
    if (!request.repairOperands)
        return;
    OperandRepairSettings settings;
    settings.isolated = configuration.isolated;
    settings.workerProgram = request.workerProgram;
    settings.deadlineMs = request.deadlineMs;
    settings.cancelled = configuration.cancelled;
    settings.acceptShells = request.acceptShells;
    progress.step(QStringLiteral("looking at the model for repair"));
    // The model is passed as a mutable reference, so the cut that follows works on whatever
    // repairRefusedOperand leaves in it.
    report.repair = repairRefusedOperand(model, settings);
}

// The cut itself. Isolated, the model is judged here first, as a Boolean's operands are:
// a refusal then carries the model's analysis, and no worker starts for it.
PlaneCutResult cutStep(McutMeshBooleanService& service, const PrintMesh& model, const PlaneCutRequest& cutRequest,
                       ProgressLine& progress, CutReport& report)
{
    // locateCut decides first how the plane meets the model; any status but Cuts returns at once,
    // with no judgement and no Boolean.
    PlaneCutResult cut = locateCut(model, cutRequest);
    if (cut.status != PlaneCutStatus::Cuts)
        return cut;
    std::optional<MeshBooleanResult> judged;
    if (report.isolated) {
        progress.step(QStringLiteral("analysing the model"));
        // The model is judged as the source of an intersection with the half-space solid bounded
        // by the plane and the model's bounds. These are the checks an isolated Boolean's operands
        // pass before a worker starts.
        judged = judgeOperands(model, halfSpaceSolid(cut.plane, cut.sourceBounds), BooleanOperationKind::Intersection,
                               report.acceptShells, report.limits);
    }
    if (judged && judged->error != MeshBooleanError::None) {
        // A refusal of the model holds for both halves, as the cut's own would.
        for (const CutHalf which : bothHalves) {
            PlaneCutPiece& piece = cut.piece(which);
            piece.result = *judged;
            // Only the kept halves are marked computed, so only they carry the refusal.
            piece.computed = piece.wanted;
        }
    } else {
        // When the model passes, or in process where no judgement is made, the real cut replaces
        // the located one.
        cut = cutByPlane(service, model, cutRequest);
    }
    // Without a local judgement, the source analysis is taken from the upper half's result when
    // that half was computed, else from the lower one.
    const MeshBooleanResult& first = cut.upper.computed ? cut.upper.result : cut.lower.result;
    if (judged) {
        report.sourceAnalysis = std::move(judged->sourceAnalysis);
        // The verdict is kept only with --shells, where the multi-shell rule's verdict differs
        // from the single-shell one.
        if (judged->sourceJudgement && report.acceptShells)
            report.sourceVerdict = judged->sourceJudgement->verdict;
    } else if (first.error != MeshBooleanError::ResourceLimit) {
        report.sourceAnalysis = first.sourceAnalysis;
        if (first.sourceJudgement && report.acceptShells)
            report.sourceVerdict = first.sourceJudgement->verdict;
    } else {
        report.sourceAnalysis = analyzeSource(model, {});
    }
    return cut;
}

// --lay-flat: each accepted half on its cut face, the halves apart, judged once more since
// a turn that is not exact rounds every coordinate.
void layFlatStep(const CommandRequest& request, ProgressLine& progress, CutReport& report)
{
    // Nothing moves unless --lay-flat was given and the cut succeeded.
    if (!request.cut.layFlat || !report.succeeded())
        return;
    progress.step(QStringLiteral("laying the halves flat"));
    for (const CutHalf which : bothHalves) {
        if (report.half(which).wanted)
            layFlat(report.half(which).result.mesh, report.cutPlane, which);
    }
    // Standing the halves apart needs both of them, so it runs only when both are kept.
    if (report.upper.wanted && report.lower.wanted)
        standApart(report.upper.result.mesh, report.lower.result.mesh);
    for (const CutHalf which : bothHalves) {
        CutHalfReport& half = report.half(which);
        if (!half.wanted)
            continue;
        // Each kept half is analysed and validated again after the turn, because rounding may have
        // changed it.
        half.analysis = analyzeSource(half.result.mesh, {});
        const MeshValidationResult verdict = validateSolid(half.result.mesh, half.analysis, request.acceptShells);
        if (verdict.code != MeshValidationCode::Accepted)
            half.laidFlatRefusal = verdict;
    }
}

// Writes the kept halves, all or none: a half that cannot be written removes the ones
// this run wrote before it.
void writeStep(const CommandRequest& request, ProgressLine& progress, CutReport& report, CommandOutcome& outcome)
{
    if (!report.succeeded()) {
        // A cut that did not succeed writes nothing and exits with ExitCodes::refused; it adds no
        // line to standard error here.
        outcome.exitCode = ExitCodes::refused;
        return;
    }
    QElapsedTimer phase;
    phase.start();
    progress.step(QStringLiteral("writing"));
    // A 3MF file declares the model's unit: the halves' coordinates are the model's numbers.
    const MeshFileWriting writing{request.text, effectiveLengthUnit(report.input.unit)};
    std::string problem;
    // The output path is already the right path to name in the packaged case; a per-half write
    // that fails replaces it with that half's path.
    QString failedPath = request.outputPath;
    if (report.package) {
        std::vector<const PrintMesh*> objects;
        for (const CutHalf which : bothHalves) {
            if (report.half(which).wanted)
                objects.push_back(&report.half(which).result.mesh);
        }
        // One 3MF file holds the kept halves as its objects, upper first, in the model's unit.
        problem = writeThreeMfObjects(request.outputPath, objects, writing.unit);
        if (problem.empty())
            report.writtenPaths.push_back(request.outputPath);
    } else {
        for (const CutHalf which : bothHalves) {
            const CutHalfReport& half = report.half(which);
            if (!half.wanted)
                continue;
            problem = writeMeshFile(half.path, half.result.mesh, writing);
            if (!problem.empty()) {
                // This run's earlier halves are removed, so a failed run leaves no partial set on
                // disk.
                for (const QString& earlier : report.writtenPaths)
                    QFile::remove(earlier);
                report.writtenPaths.clear();
                failedPath = half.path;
                break;
            }
            report.writtenPaths.push_back(half.path);
        }
    }
    // Success means the last write reported no problem; a failure in the loop breaks out with its
    // problem still set.
    report.written = problem.empty();
    report.timings.write = elapsedMs(phase);
    if (!report.written) {
        outcome.exitCode = ExitCodes::unwritable;
        outcome.standardError = writeFailureLine(failedPath, problem);
    }
}

// What to try after a refused half: a half of several pieces is the cut's own case; any
// other refusal reads as the Boolean's of the half would.
QString hintFor(const CutReport& report, const PrintMesh& halfSpace)
{
    const std::optional<CutHalf> refused = refusedHalf(report);
    // With no refused half there is nothing to advise, and the hint is empty.
    if (!refused)
        return {};
    const CutHalfReport& half = report.half(*refused);
    if (half.laidFlatRefusal)
        return QStringLiteral("without --lay-flat the halves are written as cut, untouched");
    const BooleanMessages::MeshRejection rejection = BooleanMessages::meshRejection(half.result.message);
    // The rejected mesh and its code are read back from the half's result message. A
    // ComponentCount refusal of the result, without --shells, means the half came apart into
    // several shells.
    const bool resultRefused = rejection.mesh == BooleanMessages::RejectedMesh::Result ||
                               rejection.mesh == BooleanMessages::RejectedMesh::ParentResult;
    if (resultRefused && rejection.code == MeshValidationCode::ComponentCount && !report.acceptShells)
        return QStringLiteral("the %1 half falls apart into several pieces (the plane crosses the model more than "
                              "once), and a half here must be one shell: %2")
            .arg(QLatin1String(cutHalfName(*refused)), shellsHint());
    BooleanReport boolean;
    // Any other refusal is framed as the Boolean the half amounts to: the upper half is the model
    // intersected with the half-space, the lower the model minus it. refusalHint then gives the
    // same advice a Boolean command would.
    boolean.operation =
        *refused == CutHalf::Upper ? BooleanOperationKind::Intersection : BooleanOperationKind::Difference;
    boolean.isolated = report.isolated;
    boolean.acceptShells = report.acceptShells;
    boolean.limits = report.limits;
    boolean.source = report.input;
    boolean.inputs = {report.input};
    boolean.result = half.result;
    boolean.operandsAnalysed = true;
    boolean.resultAnalysed = half.analysed;
    boolean.sourceAnalysisShown = report.sourceAnalysis;
    // The half-space's analysis is computed here, because the cut reports none for it.
    boolean.operandAnalysisShown = analyzeSource(halfSpace, {});
    boolean.sourceVerdictShown = report.sourceVerdict;
    if (report.repair)
        boolean.repairs.push_back(report.repair);
    return refusalHint(boolean);
}

// Every kept half that has a mesh, accepted or (in process) refused; with two halves not
// laid flat, the upper one moved away along the normal so that the cut shows.
PrintMesh pictureMesh(const CutReport& report)
{
    PrintMesh shown;
    for (const CutHalf which : bothHalves) {
        const CutHalfReport& half = report.half(which);
        // Halves that were not kept, not computed, or have no triangles are left out of the
        // picture.
        if (!half.wanted || !half.computed || half.result.mesh.triangles.empty())
            continue;
        PrintMesh mesh = half.result.mesh;
        // Two halves shown as cut would touch along the plane, so the upper one is shifted along
        // the normal.
        if (which == CutHalf::Upper && report.lower.wanted && !report.options.layFlat) {
            const MeshBounds& box = report.sourceAnalysis.bounds;
            const double extent =
                std::max({box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y, box.maximum.z - box.minimum.z});
            const Point& normal = report.options.plane.normal;
            // Dividing by the normal's length makes the shift 0.2 of the model's largest box side
            // whatever the normal's scale. For a box of 100 by 40 by 20 and normal (0,0,2), extent
            // is 100 and apart is 20 / 2 = 10, so each vertex moves by (0,0,20), that is 20 units.
            const double apart = 0.2 * extent / std::sqrt(dot(normal, normal));
            for (Point& vertex : mesh.vertices)
                vertex = {vertex.x + apart * normal.x, vertex.y + apart * normal.y, vertex.z + apart * normal.z};
        }
        // The corners of each appended half are offset by the count of vertices already gathered.
        // With an upper half of 8 vertices, the lower half's corner 0 becomes 8.
        const auto base = static_cast<std::uint32_t>(shown.vertices.size());
        shown.vertices.insert(shown.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        for (const Triangle& t : mesh.triangles)
            shown.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    return shown;
}

// --picture: the halves, or the model when the cut made none.
void pictureOfCut(const CommandRequest& request, const PrintMesh& model, ProgressLine& progress, CutReport& report,
                  CommandOutcome& outcome)
{
    // With no --picture nothing is drawn, and picture.shows keeps its initial value.
    if (request.picturePath.isEmpty())
        return;
    PrintMesh halves = pictureMesh(report);
    const bool showsHalves = !halves.triangles.empty();
    // The halves are shown whenever any kept half has triangles; otherwise the model is shown as
    // this run holds it.
    report.picture.shows = showsHalves ? QStringLiteral("halves") : QStringLiteral("model");
    QStringList names;
    // The legend names the files written, or the input file when nothing was written.
    if (report.written) {
        for (const QString& path : report.writtenPaths)
            names << QFileInfo(path).fileName();
    } else {
        names << QFileInfo(report.input.path).fileName();
    }
    // The legend's refusal is the plane's own when it did not cut, else the refused half by name,
    // else empty.
    const QString refusal = report.status != PlaneCutStatus::Cuts ? report.planeRefusal
                            : refusedHalf(report)
                                ? QStringLiteral("the %1 half is refused").arg(cutHalfName(*refusedHalf(report)))
                                : QString();
    const bool accepted = report.succeeded();
    const QString verdict =
        accepted ? QStringLiteral("cut by the plane %1").arg(QString::fromStdString(cutPlaneText(report.options.plane)))
                 : QStringLiteral("refused: ") + refusal;
    const MeshPictureLegend legend{names.join(QStringLiteral(" and ")), unitText(report.input.unit), verdict, accepted};
    const PrintMesh& shown = showsHalves ? halves : model;
    // The picture is analysed for its own drawing. A failed picture write sets
    // ExitCodes::unwritable even after the halves were written.
    report.picture.written = pictureStep(
        request.picturePath, progress, [&] { return drawMeshPicture(shown, analyzeSource(shown, {}), legend); },
        report.timings.picture, outcome);
}

} // namespace

CommandOutcome runCutCommand(const CommandRequest& request, ReportStream& stream)
{
    CommandOutcome outcome;
    QElapsedTimer total;
    total.start();
    CutReport report = startReport(request);
    // A refusal here returns before any reading, and no report is streamed.
    if (std::optional<CommandOutcome> refused = refusedOutputs(request.inputs, plannedOutputs(request)))
        return *refused;

    ProgressLine progress(request.showProgress);
    MeshFileReading reading;
    if (!readInputStep(request.inputs.front(), progress, reading, report.timings.read, outcome))
        return outcome;
    // No unit conversion and item 0: the cut works on the whole file as read.
    report.input = {request.inputs.front(), reading.splitFaces, reading.unit, reading.buildItems, std::nullopt, 0};
    PrintMesh model = std::move(reading.mesh);

    const McutServiceConfiguration configuration = serviceConfiguration(request, progress);
    report.limits = workerLimits(configuration);
    // An isolated cut ends its worker and removes its workspace when interrupted.
    std::optional<InterruptionScope> interruption;
    // The interruption scope exists only for an isolated run, where a worker and its workspace
    // must be cleaned up.
    if (configuration.isolated)
        interruption.emplace();
    McutMeshBooleanService service(configuration);
    QElapsedTimer phase;
    phase.start();
    repairStep(request, configuration, model, progress, report);
    const PlaneCutRequest cutRequest{request.cut.plane, request.acceptShells, request.cut.keepUpper,
                                     request.cut.keepLower};
    PlaneCutResult cut = cutStep(service, model, cutRequest, progress, report);
    report.timings.boolean = elapsedMs(phase);
    // A signal counts only while the scope exists. The run then ends with interruptedBase plus the
    // signal number and streams no report.
    if (const int signal = InterruptionScope::receivedSignal(); interruption && signal != 0)
        return CommandOutcome{ExitCodes::interruptedBase + signal, interruptedWorkerLine(signal)};
    // Ending the scope here means the writing and drawing that follow run without it.
    interruption.reset();

    report.status = cut.status;
    report.cutPlane = cut.plane;
    report.planeShift = cut.planeShift;
    if (cut.status != PlaneCutStatus::Cuts) {
        report.planeRefusal =
            QString::fromStdString(planeCutRefusal(cut, request.cut.plane, request.inputs.front().toStdString()));
        // A plane that does not cut leaves cutStep without a source analysis, so the model is
        // analysed here.
        report.sourceAnalysis = analyzeSource(model, {});
    }
    for (const CutHalf which : bothHalves) {
        PlaneCutPiece& piece = cut.piece(which);
        CutHalfReport& half = report.half(which);
        half.computed = piece.computed;
        half.result = std::move(piece.result);
        half.shells = std::move(piece.shells);
        // Only a computed half without an error has its result analysis copied; any other half
        // keeps its analysis in the initial state.
        half.analysed = half.computed && half.result.error == MeshBooleanError::None;
        if (half.analysed)
            half.analysis = half.result.resultAnalysis;
    }
    layFlatStep(request, progress, report);
    writeStep(request, progress, report, outcome);
    // A hint is built only for a plane that did cut the model but a run that did not succeed.
    if (report.status == PlaneCutStatus::Cuts && !report.succeeded())
        report.hint = hintFor(report, halfSpaceSolid(cut.plane, cut.sourceBounds));
    pictureOfCut(request, model, progress, report, outcome);
    progress.finish();
    report.timings.total = elapsedMs(total);
    if (request.json)
        writeCutReportJson(report, stream);
    else
        stream.write(cutReportText(report));
    // The outcome can still carry the exit code and line from the write or the picture step.
    return outcome;
}

} // namespace ZedirOruveved
