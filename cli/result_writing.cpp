#include "result_writing.h"

#include "command_steps.h"
#include "exit_codes.h"
#include "failure_lines.h"
#include "piece_paths.h"

#include "mesh_files/length_conversion.h"
#include "mesh_files/mesh_file_format.h"
#include "mesh_files/mesh_file_writing.h"
#include "shells/shell_pieces.h"

#include <QElapsedTimer>
#include <QFile>

#include <string>
#include <vector>

namespace ZedirOruveved {
namespace {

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

} // namespace

bool splitIntoPackage(const QString& outputPath)
{
    return meshFileFormatFromPath(outputPath) == MeshFileFormat::ThreeMf;
}

// Writes an accepted result (with --split, its pieces) as the step "writing", and removes
// the pieces an earlier split of the same name wrote beyond these: they would pass for
// pieces of this result. A refused Boolean writes nothing and exits refused.
void writeResultStep(const CommandRequest& request, ProgressLine& progress, BooleanReport& report,
                     CommandOutcome& outcome)
{
    if (report.result.error != MeshBooleanError::None) {
        outcome.exitCode = ExitCodes::refused;
        return;
    }
    QElapsedTimer phase;
    phase.start();
    QString failedPath = request.outputPath;
    progress.step(QStringLiteral("writing"));
    // A 3MF result declares the source's unit: its coordinates are the source's numbers.
    const MeshFileWriting writing{request.text, effectiveLengthUnit(report.source.unit)};
    const std::string problem = request.split
                                    ? writePieces(report.result.mesh, *report.resultShells, request.outputPath, writing,
                                                  report.piecePaths, failedPath, report.packagedPieces)
                                    : writeMeshFile(request.outputPath, report.result.mesh, writing);
    report.written = problem.empty();
    if (request.split && !splitIntoPackage(request.outputPath) && report.written)
        report.removedPieces = removeStalePieces(request.outputPath, static_cast<int>(report.piecePaths.size()) + 1);
    report.timings.write = elapsedMs(phase);
    if (!report.written) {
        outcome.exitCode = ExitCodes::unwritable;
        outcome.standardError = writeFailureLine(failedPath, problem);
    }
}

} // namespace ZedirOruveved
