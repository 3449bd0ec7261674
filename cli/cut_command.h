#pragma once
// "mesh-boolean cut IN --plane z=12.5 -o OUT": reads IN, cuts it by the plane into its
// upper and lower half through the service (in the isolated worker unless --in-process),
// optionally lays each half on its cut face, writes the kept halves only when every kept
// half was accepted, and reports.

#include "command_line.h"
#include "command_outcome.h"
#include "report_stream.h"

namespace ZedirOruveved {

// Runs a cut request.
// - Exit codes: success when the kept halves are written; refused when the plane does not
//   cut the model or a kept half was refused (nothing is written); usage when an output
//   is the input; unreadable when IN cannot be read; unwritable when a half cannot be
//   written (no file of this run is left behind).
// - Writes the report (text or JSON) into `report`, and nothing when the exit code is
//   usage or unreadable.
CommandOutcome runCutCommand(const CommandRequest& request, ReportStream& report);

} // namespace ZedirOruveved
