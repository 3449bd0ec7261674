/*
 * Runs the repair command from a parsed request. It refuses an output that would overwrite an
 * input and any output path that cannot be written, then reads the mesh and repairs it in a worker
 * process or in this process, filling a RepairReport as each phase finishes. The repaired mesh is
 * written only when the repair reported no error and the rules accepted it; the marked input and
 * the picture are written whenever their paths are given. Each failed write sets the unwritable
 * exit code and adds its line to standard error. The report is printed last, as JSON or text, from
 * what was gathered.
 */
#include "repair_command.h"

#include "exit_codes.h"
#include "face_marks.h"
#include "failure_lines.h"
#include "flipped_faces.h"
#include "input_protection.h"
#include "interruption_scope.h"
#include "marked_mesh_writing.h"
#include "mesh_picture.h"
#include "output_path_check.h"
#include "progress_line.h"
#include "repair_report.h"

#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "repair/isolated_repair.h"
#include "repair/mesh_repair.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace ZedirOruveved {
namespace {

// Milliseconds with a fraction, from the nanosecond count: 2,500,000 ns gives 2.5 ms.
double elapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The picture's legend: "accepted", or "rejected: " followed by the validation message, without
// the code name that the text report adds.
QString verdictLegend(const MeshValidationResult& validation)
{
    return validation.code == MeshValidationCode::Accepted
               ? QStringLiteral("accepted")
               : QStringLiteral("rejected: ") + QString::fromStdString(validation.message);
}

// The input with its findings on the left, the repaired mesh on the right.
MeshPicture beforeAndAfter(const RepairReport& report, const std::optional<LengthUnit>& unit)
{
    const QString name = QFileInfo(report.input.path).fileName();
    const MeshPicture before =
        drawMeshPicture(report.inputMesh, report.inputAnalysis,
                        {name + QStringLiteral(" before repair"), unitText(unit), verdictLegend(report.inputValidation),
                         report.inputValidation.code == MeshValidationCode::Accepted});
    // With no change only the input is drawn, which matches the "input" that the report then says
    // the picture shows.
    if (!report.repair.changed)
        return before;
    const MeshPicture after =
        drawMeshPicture(report.repair.mesh, report.repair.analysis,
                        {name + QStringLiteral(" repaired"), unitText(unit), verdictLegend(report.repair.validation),
                         report.repair.validation.code == MeshValidationCode::Accepted});
    // Copying `before` keeps its other fields, and only the image is replaced: the new one is as
    // wide as both images together and as tall as the taller, so 800x600 and 700x650 give
    // 1500x650.
    MeshPicture sheet = before;
    sheet.image = QImage(before.image.width() + after.image.width(),
                         std::max(before.image.height(), after.image.height()), before.image.format());
    // A new QImage holds undefined pixels, so the strip below the shorter image would be garbage
    // without this fill.
    sheet.image.fill(Qt::white);
    QPainter painter(&sheet.image);
    painter.drawImage(0, 0, before.image);
    // The repaired mesh starts where the input's image ends, on the same top edge.
    painter.drawImage(before.image.width(), 0, after.image);
    return sheet;
}

} // namespace

CommandOutcome runRepairCommand(const CommandRequest& request, ReportStream& stream)
{
    CommandOutcome outcome;
    QElapsedTimer total;
    total.start();
    RepairReport report;
    report.input.path = request.inputs.at(0);
    report.outputPath = request.outputPath;
    report.markPath = request.markPath;
    report.picture.path = request.picturePath;
    report.acceptShells = request.acceptShells;
    // The worker is the default; the same flag later picks the repair path and whether the
    // progress line shows a deadline.
    report.isolated = !request.inProcess;
    // This limit bounds the findings listed per kind, and the JSON report also uses it as the
    // number of places listed per step.
    report.issuesPerKind = request.allIssues ? allIssuesPerKind : defaultListedIssuesPerKind;

    // All three outputs are checked against the inputs before anything is read, so a refusal here
    // leaves every file untouched and writes no report.
    const std::vector<PlannedOutput> outputs{{QStringLiteral("-o"), request.outputPath},
                                             {QStringLiteral("--mark"), request.markPath},
                                             {QStringLiteral("--picture"), request.picturePath}};
    if (const QString refusal = inputOverwriteLine(request.inputs, outputs); !refusal.isEmpty()) {
        outcome.exitCode = ExitCodes::usage;
        outcome.standardError = refusal;
        return outcome;
    }
    // An empty path means the option was not given. The first path that cannot be written ends the
    // command before reading, and no report is written.
    for (const QString& path : {request.outputPath, request.markPath, request.picturePath}) {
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
    MeshFileReading reading = readMeshFile(report.input.path);
    if (!reading.read) {
        outcome.exitCode = ExitCodes::unreadable;
        outcome.standardError = readFailureLine(report.input.path, reading);
        return outcome;
    }
    // The read time is set only after a successful read; an unreadable file returns with no timing
    // and no report.
    report.timings.read = elapsedMs(phase);
    report.input.splitFaces = reading.splitFaces;
    report.input.unit = reading.unit;
    report.input.buildItems = reading.buildItems;

    RepairOptions options;
    options.weldDistance = request.weldDistance;
    options.maximumHoleEdges = request.maximumHoleEdges;
    options.dropVolumeBelow = request.dropSmallVolume;
    options.acceptShells = request.acceptShells;
    phase.restart();
    // Only the worker has a deadline to show; the in-process repair passes 0.
    progress.step(report.isolated ? QStringLiteral("repairing in the worker") : QStringLiteral("repairing"),
                  report.isolated ? request.deadlineMs : 0);
    if (report.isolated) {
        // As for a Boolean: an interruption ends the worker and removes its workspace.
        InterruptionScope interruption;
        IsolatedRepairSettings settings;
        settings.workerProgram = request.workerProgram;
        settings.deadlineMs = request.deadlineMs;
        // The isolated repair can poll this to stop once a signal has arrived, instead of running
        // to its deadline.
        settings.cancelled = [] { return InterruptionScope::receivedSignal() != 0; };
        IsolatedRepairResult isolated = repairMeshIsolated(reading.mesh, options, settings);
        // A signal overrides whatever the repair returned: the exit code is interruptedBase plus
        // the signal number, so signal 2 gives interruptedBase + 2, and no report is written.
        if (const int signal = InterruptionScope::receivedSignal(); signal != 0) {
            outcome.exitCode = ExitCodes::interruptedBase + signal;
            outcome.standardError = interruptedWorkerLine(signal);
            return outcome;
        }
        report.repair = std::move(isolated.repair);
        report.workerExit = isolated.workerExit;
    } else {
        report.repair = repairMesh(reading.mesh, options);
    }
    report.timings.repair = elapsedMs(phase);
    // The input's analysis and verdict come from the repair result rather than a separate
    // analysis, so the repair must run before they are known.
    report.inputAnalysis = report.repair.inputAnalysis;
    report.inputValidation = report.repair.inputValidation;
    // The mesh is moved only here because both repair calls above read `reading.mesh`.
    report.inputMesh = std::move(reading.mesh);

    // Both checks are needed: a repair can end without an error and still leave a mesh the rules
    // refuse.
    const bool accepted =
        report.repair.error == RepairError::None && report.repair.validation.code == MeshValidationCode::Accepted;
    outcome.exitCode = accepted ? ExitCodes::success : ExitCodes::refused;
    phase.restart();
    if (accepted) {
        progress.step(QStringLiteral("writing"));
        // The file's own unit is kept, and millimetres are used when the file named none.
        const MeshFileWriting writing{request.text, reading.unit.value_or(LengthUnit::Millimeter)};
        const std::string problem = writeMeshFile(request.outputPath, report.repair.mesh, writing);
        report.written = problem.empty();
        if (!report.written) {
            outcome.exitCode = ExitCodes::unwritable;
            outcome.standardError = writeFailureLine(request.outputPath, problem);
        }
    }
    // The marked mesh is written even when the repair was refused, and it marks the input's
    // findings, not the repaired mesh's.
    if (!request.markPath.isEmpty()) {
        progress.step(QStringLiteral("writing the marked mesh"));
        const std::vector<FaceMark> marks =
            faceMarks(report.inputMesh, report.inputAnalysis, flippedFaces(report.inputMesh, report.inputAnalysis));
        const std::string problem = writeMarkedMesh(request.markPath, report.inputMesh, marks);
        report.marked = problem.empty();
        if (!report.marked) {
            outcome.exitCode = ExitCodes::unwritable;
            // `+=` keeps an earlier write failure's line, so every failed file is named.
            outcome.standardError += writeFailureLine(request.markPath, problem);
        }
    }
    // A write time is kept only when some file was written, which leaves it out of both reports
    // otherwise.
    if (accepted || !request.markPath.isEmpty())
        report.timings.write = elapsedMs(phase);
    if (!request.picturePath.isEmpty()) {
        phase.restart();
        progress.step(QStringLiteral("drawing the picture"));
        const MeshPicture picture = beforeAndAfter(report, reading.unit);
        progress.step(QStringLiteral("writing the picture"));
        const std::string problem = writeMeshPicture(request.picturePath, picture);
        report.timings.picture = elapsedMs(phase);
        // This must agree with beforeAndAfter, which draws the result only when the repair changed
        // the mesh.
        report.picture.shows = report.repair.changed ? QStringLiteral("input and result") : QStringLiteral("input");
        report.picture.written = problem.empty();
        if (!report.picture.written) {
            outcome.exitCode = ExitCodes::unwritable;
            outcome.standardError += writeFailureLine(request.picturePath, problem);
        }
    }
    progress.finish();
    report.timings.total = elapsedMs(total);
    // The report is written even after a failed write, and the exit code set above is kept.
    if (request.json)
        writeRepairReportJson(report, stream);
    else
        stream.write(repairReportText(report));
    return outcome;
}

} // namespace ZedirOruveved
