#pragma once
// "mesh-boolean analyze FILE": reads the file, analyses it with analyzeSource, judges the
// analysis with the acceptance rules, and, with --mark, writes the coloured PLY.

#include "command_line.h"
#include "command_outcome.h"
#include "report_stream.h"

namespace ZedirOruveved {

// Runs an analyze request.
// - Exit codes: success when the mesh is accepted, refused when it is rejected,
//   unreadable when the file cannot be read, unwritable when the marked file cannot be
//   written (no file is left behind).
// - Writes the report (text or JSON) into `report`, and nothing when the exit code is
//   usage or unreadable.
CommandOutcome runAnalyzeCommand(const CommandRequest& request, ReportStream& report);

} // namespace ZedirOruveved
