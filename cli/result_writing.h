#pragma once
// Writing an accepted Boolean's result: one file, or with --split each piece (an outermost
// shell with the shells inside it) to a numbered file of its own, or into one 3MF package.

#include "command_line.h"
#include "command_outcome.h"
#include "command_reports.h"
#include "progress_line.h"

#include <QString>

namespace ZedirOruveved {

// --split into a 3MF file: one package that holds every piece as an object and a build
// item of its own, rather than numbered files.
bool splitIntoPackage(const QString& outputPath);

// Writes the accepted result of `report` (with --split, its pieces, by report.resultShells)
// as the step "writing", and removes the numbered pieces that an earlier split of the same
// name wrote beyond these: they would pass for pieces of this result.
// - A refused Boolean writes nothing: `outcome` gets ExitCodes::refused.
// - A write that fails leaves no file of this run; `outcome` gets ExitCodes::unwritable
//   and the failure line.
void writeResultStep(const CommandRequest& request, ProgressLine& progress, BooleanReport& report,
                     CommandOutcome& outcome);

} // namespace ZedirOruveved
