#pragma once
// The steps that every command takes the same way: refusing outputs before any work, the
// timed reading of an input, and the picture, drawn and written with its progress steps.
// Each step that fails fills the command's outcome with the exit code and the one line
// for standard error, as the commands did each on their own before.

#include "command_outcome.h"
#include "input_protection.h"
#include "progress_line.h"

#include "mesh_files/mesh_file_reading.h"
#include "pictures/mesh_picture.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ZedirOruveved {

// The time since `timer` started, in milliseconds.
double elapsedMs(const QElapsedTimer& timer);

// The outcome of a run refused before any work: an output that is one of the inputs
// (ExitCodes::usage), or an output that cannot be made (ExitCodes::unwritable, the first
// such output in the given order); nothing when every output may be written.
std::optional<CommandOutcome> refusedOutputs(const QStringList& inputs, const std::vector<PlannedOutput>& outputs);

// Reads the mesh file `path` as the step "reading", its time in `readMs`.
// - On a refused reading, sets `outcome` to ExitCodes::unreadable with the read failure
//   line and returns false; the reading is returned in `reading` either way.
bool readInputStep(const QString& path, ProgressLine& progress, MeshFileReading& reading, std::optional<double>& readMs,
                   CommandOutcome& outcome);

// The same for every file of `paths` in turn, one reading each in `readings` (with
// `buildItemsApart`, a 3MF file's build items apart), all of them in `readMs`; stops at
// the first refused reading.
bool readInputsStep(const QStringList& paths, bool buildItemsApart, ProgressLine& progress,
                    std::vector<MeshFileReading>& readings, std::optional<double>& readMs, CommandOutcome& outcome);

// Draws a picture with `draw` as the step "drawing the picture" and writes it to `path`
// as "writing the picture", the time of both in `pictureMs`. Returns whether the
// picture was written; on a failure `outcome` gets ExitCodes::unwritable and the write
// failure line is added to its standard error.
bool pictureStep(const QString& path, ProgressLine& progress, const std::function<MeshPicture()>& draw,
                 std::optional<double>& pictureMs, CommandOutcome& outcome);

} // namespace ZedirOruveved
