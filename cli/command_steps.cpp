/*
 * Implements the steps that every command shares: refusing outputs before any work, the timed
 * reading of one or several mesh files, and the picture that is drawn and then written. Each step
 * reports a failure through the caller's CommandOutcome, with a code from ExitCodes and a line
 * from the failure-line helpers. Each also stores its duration in the caller's optional timing.
 * readInputStep is a one-path wrapper around readInputsStep.
 */
#include "command_steps.h"

#include "exit_codes.h"
#include "failure_lines.h"
#include "output_path_check.h"

#include <string>

namespace ZedirOruveved {

double elapsedMs(const QElapsedTimer& timer)
{
    // nsecsElapsed counts nanoseconds, so dividing by 1e6 keeps fractions of a millisecond:
    // 2500000 ns gives 2.5.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

std::optional<CommandOutcome> refusedOutputs(const QStringList& inputs, const std::vector<PlannedOutput>& outputs)
{
    // The overwrite check runs before any path check, so an output that names an input is a usage
    // error even when that path could not be written either.
    if (const QString refusal = inputOverwriteLine(inputs, outputs); !refusal.isEmpty())
        return CommandOutcome{ExitCodes::usage, refusal};
    for (const PlannedOutput& output : outputs) {
        // An empty path is an output that was not asked for (no --picture, for instance), and
        // there is nothing to check for it.
        if (output.path.isEmpty())
            continue;
        if (const std::string problem = outputPathProblem(output.path); !problem.empty())
            return CommandOutcome{ExitCodes::unwritable, writeFailureLine(output.path, problem)};
    }
    return std::nullopt;
}

bool readInputStep(const QString& path, ProgressLine& progress, MeshFileReading& reading, std::optional<double>& readMs,
                   CommandOutcome& outcome)
{
    std::vector<MeshFileReading> readings;
    // The list always gets an entry for the one path, because readInputsStep pushes each reading
    // before it tests it; back() is therefore valid whether the read failed or not.
    const bool read = readInputsStep({path}, false, progress, readings, readMs, outcome);
    reading = std::move(readings.back());
    return read;
}

bool readInputsStep(const QStringList& paths, bool buildItemsApart, ProgressLine& progress,
                    std::vector<MeshFileReading>& readings, std::optional<double>& readMs, CommandOutcome& outcome)
{
    QElapsedTimer timer;
    timer.start();
    progress.step(QStringLiteral("reading"));
    for (const QString& path : paths) {
        readings.push_back(readMeshFile(path, buildItemsApart));
        if (!readings.back().read) {
            // The time is stored on failure too, so a refused read still reports how long it took.
            readMs = elapsedMs(timer);
            outcome.exitCode = ExitCodes::unreadable;
            outcome.standardError = readFailureLine(path, readings.back());
            return false;
        }
    }
    readMs = elapsedMs(timer);
    return true;
}

bool pictureStep(const QString& path, ProgressLine& progress, const std::function<MeshPicture()>& draw,
                 std::optional<double>& pictureMs, CommandOutcome& outcome)
{
    QElapsedTimer timer;
    timer.start();
    progress.step(QStringLiteral("drawing the picture"));
    const MeshPicture picture = draw();
    progress.step(QStringLiteral("writing the picture"));
    const std::string problem = writeMeshPicture(path, picture);
    pictureMs = elapsedMs(timer);
    if (problem.empty())
        return true;
    outcome.exitCode = ExitCodes::unwritable;
    // The line is appended rather than assigned, so error text already in the outcome is kept.
    outcome.standardError += writeFailureLine(path, problem);
    return false;
}

} // namespace ZedirOruveved
