/*
 * Reads one mesh file, analyses it once with issues collected, and judges it by the single-solid
 * rule or, with acceptShells, the multi-shell rule. The marked mesh and the picture are both drawn
 * from that same analysis, its flipped faces and its shells at fault, so they show what the
 * verdict names. The exit code is set first from the verdict and can then be replaced by a failed
 * mark write or by the picture step, which is handed the outcome. Everything ends up in an
 * AnalyzeReport, written as text or JSON.
 */
#include "analyze_command.h"

#include "command_steps.h"
#include "exit_codes.h"
#include "failure_lines.h"
#include "geometry/flipped_faces.h"
#include "input_protection.h"
#include "json_report.h"
#include "mesh_files/mesh_file_reading.h"
#include "output_path_check.h"
#include "pictures/face_marks.h"
#include "pictures/marked_mesh_writing.h"
#include "pictures/mesh_picture.h"
#include "progress_line.h"
#include "text_report.h"

#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_structure.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace ZedirOruveved {

CommandOutcome runAnalyzeCommand(const CommandRequest& request, ReportStream& stream)
{
    CommandOutcome outcome;
    QElapsedTimer total;
    total.start();
    AnalyzeReport report;
    report.input.path = request.inputs.at(0);
    report.markPath = request.markPath;
    report.picture.path = request.picturePath;
    report.issuesPerKind = request.allIssues ? allIssuesPerKind : defaultListedIssuesPerKind;

    // The output paths are checked against the input before anything is read, so a refused request
    // returns before the file is opened.
    if (std::optional<CommandOutcome> refused =
            refusedOutputs(request.inputs, {{QStringLiteral("--mark"), request.markPath},
                                            {QStringLiteral("--picture"), request.picturePath}}))
        return *refused;

    ProgressLine progress(request.showProgress);
    MeshFileReading reading;
    // On failure readInputStep has already filled the outcome, and the command returns without
    // writing any report.
    if (!readInputStep(report.input.path, progress, reading, report.timings.read, outcome))
        return outcome;
    QElapsedTimer phase;
    phase.start();
    report.input.splitFaces = reading.splitFaces;
    report.input.unit = reading.unit;
    report.input.buildItems = reading.buildItems;

    MeshAnalysisOptions options;
    options.collectIssues = true;
    options.maximumIntersectionTests = request.maximumIntersectionTests;
    options.metrics = nullptr;
    options.disableBoxIndex = request.disableBoxIndex;
    phase.restart();
    progress.step(QStringLiteral("analysing the mesh"));
    report.analysis = analyzeSource(reading.mesh, options);
    report.timings.analysis = elapsedMs(phase);
    report.acceptShells = request.acceptShells;
    // The shells are listed whenever there are several, whichever rule judges the mesh.
    if (request.acceptShells || report.analysis.components > 1)
        report.shells = describeShells(reading.mesh, report.analysis);
    // Dereferencing shells is sound only because the branch above always describes them when
    // acceptShells is set.
    report.validation = request.acceptShells ? validateMultiShellSolid(report.analysis, *report.shells)
                                             : validateBooleanOperand(report.analysis);
    report.flippedFaces = flippedFaces(reading.mesh, report.analysis);
    // The shells the multi-shell verdict names, marked and drawn as findings.
    std::vector<std::uint32_t> shellAtFault;
    // Without acceptShells, shellAtFault stays empty, so neither the marks nor the picture
    // highlight any shell.
    if (request.acceptShells) {
        const ShellFault fault = findShellFault(report.analysis, *report.shells);
        shellAtFault = trianglesOfShells(*report.shells, fault.first, fault.second);
    }
    // This is decided before the outputs are written, so a failed mark write below replaces
    // refused or success with unwritable.
    outcome.exitCode = report.validation.code == MeshValidationCode::Accepted ? ExitCodes::success : ExitCodes::refused;

    if (!request.markPath.isEmpty()) {
        phase.restart();
        progress.step(QStringLiteral("writing the marked mesh"));
        const std::vector<FaceMark> marks = faceMarks(reading.mesh, report.analysis, report.flippedFaces, shellAtFault);
        // Counts the faces whose mark is InvalidIndex, which the report gives apart from the other
        // marks.
        report.unmarkedFaces =
            static_cast<std::uint64_t>(std::count(marks.begin(), marks.end(), FaceMark::InvalidIndex));
        const std::string problem = writeMarkedMesh(request.markPath, reading.mesh, marks);
        report.timings.write = elapsedMs(phase);
        // writeMarkedMesh signals success with an empty problem string; any text is put into the
        // failure line on standard error.
        report.marked = problem.empty();
        if (!report.marked) {
            outcome.exitCode = ExitCodes::unwritable;
            outcome.standardError = writeFailureLine(request.markPath, problem);
        }
    }
    if (!request.picturePath.isEmpty()) {
        const bool accepted = report.validation.code == MeshValidationCode::Accepted;
        const MeshPictureLegend legend{QFileInfo(report.input.path).fileName(), unitText(reading.unit),
                                       accepted ? QStringLiteral("accepted")
                                                : QStringLiteral("rejected: ") +
                                                      QString::fromStdString(report.validation.message),
                                       accepted};
        report.picture.shows = QStringLiteral("input");
        report.picture.written = pictureStep(
            request.picturePath, progress,
            [&] { return drawMeshPicture(reading.mesh, report.analysis, legend, shellAtFault); },
            report.timings.picture, outcome);
    }
    progress.finish();
    // The mesh is moved into the report only after the marks and the picture lambda have used
    // reading.mesh; moving it earlier would leave them an empty mesh.
    report.mesh = std::move(reading.mesh);
    report.timings.total = elapsedMs(total);

    // The report is written whatever the exit code is at this point, including after a failed mark
    // write.
    if (request.json)
        writeAnalyzeReportJson(report, stream);
    else
        stream.write(analyzeReportText(report));
    return outcome;
}

} // namespace ZedirOruveved
