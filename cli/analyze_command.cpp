#include "analyze_command.h"

#include "exit_codes.h"
#include "face_marks.h"
#include "failure_lines.h"
#include "flipped_faces.h"
#include "input_protection.h"
#include "json_report.h"
#include "marked_mesh_writing.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_picture.h"
#include "output_path_check.h"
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
namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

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

    const std::vector<PlannedOutput> outputs{{QStringLiteral("--mark"), request.markPath},
                                             {QStringLiteral("--picture"), request.picturePath}};
    if (const QString refusal = inputOverwriteLine(request.inputs, outputs); !refusal.isEmpty()) {
        outcome.exitCode = ExitCodes::usage;
        outcome.standardError = refusal;
        return outcome;
    }
    for (const QString& path : {request.markPath, request.picturePath}) {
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
    report.timings.read = elapsedMs(phase);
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
    report.validation = validateBooleanOperand(report.analysis);
    report.flippedFaces = flippedFaces(reading.mesh, report.analysis);
    if (request.acceptShells && report.validation.code == MeshValidationCode::ComponentCount)
        report.validation = validateMultiShellSolid(report.analysis, *report.shells);
    outcome.exitCode = report.validation.code == MeshValidationCode::Accepted ? ExitCodes::success : ExitCodes::refused;

    if (!request.markPath.isEmpty()) {
        phase.restart();
        progress.step(QStringLiteral("writing the marked mesh"));
        const std::vector<FaceMark> marks = faceMarks(reading.mesh, report.analysis, report.flippedFaces);
        report.unmarkedFaces =
            static_cast<std::uint64_t>(std::count(marks.begin(), marks.end(), FaceMark::InvalidIndex));
        const std::string problem = writeMarkedMesh(request.markPath, reading.mesh, marks);
        report.timings.write = elapsedMs(phase);
        report.marked = problem.empty();
        if (!report.marked) {
            outcome.exitCode = ExitCodes::unwritable;
            outcome.standardError = writeFailureLine(request.markPath, problem);
        }
    }
    if (!request.picturePath.isEmpty()) {
        phase.restart();
        progress.step(QStringLiteral("drawing the picture"));
        const bool accepted = report.validation.code == MeshValidationCode::Accepted;
        const MeshPictureLegend legend{QFileInfo(report.input.path).fileName(), unitText(reading.unit),
                                       accepted ? QStringLiteral("accepted")
                                                : QStringLiteral("rejected: ") +
                                                      QString::fromStdString(report.validation.message),
                                       accepted};
        const MeshPicture picture = drawMeshPicture(reading.mesh, report.analysis, legend);
        progress.step(QStringLiteral("writing the picture"));
        const std::string problem = writeMeshPicture(request.picturePath, picture);
        report.timings.picture = elapsedMs(phase);
        report.picture.shows = QStringLiteral("input");
        report.picture.written = problem.empty();
        if (!report.picture.written) {
            outcome.exitCode = ExitCodes::unwritable;
            outcome.standardError += writeFailureLine(request.picturePath, problem);
        }
    }
    progress.finish();
    report.mesh = std::move(reading.mesh);
    report.timings.total = elapsedMs(total);

    if (request.json)
        writeAnalyzeReportJson(report, stream);
    else
        stream.write(analyzeReportText(report));
    return outcome;
}

} // namespace ZedirOruveved
