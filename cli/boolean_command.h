#pragma once
// "mesh-boolean union A B -o OUT" and "mesh-boolean difference A B -o OUT": reads both
// files, runs the Boolean through the service (in the isolated worker unless
// --in-process), writes the result only when the service accepted it, and reports.

#include "command_line.h"
#include "command_outcome.h"
#include "report_stream.h"

namespace ZedirOruveved {

// Runs a union or a difference request.
// - Exit codes: success when the result is written, refused when the service refused,
//   unreadable when an input cannot be read (nothing runs), unwritable when the result
//   cannot be written (no file is left behind).
// - Writes the report (text or JSON) into `report`, and nothing when the exit code is
//   usage or unreadable.
CommandOutcome runBooleanCommand(const CommandRequest& request, ReportStream& report);

} // namespace ZedirOruveved
