#pragma once
// "mesh-boolean repair IN -o OUT": reads the file, repairs it, judges the repaired mesh
// by the acceptance rules (with --shells, the rule for solids of several shells) and
// writes it only when they accept it. With --mark the input is written with its faces
// coloured by its findings; with --picture the input and the repaired mesh are drawn side
// by side.

#include "command_line.h"
#include "command_outcome.h"
#include "report_stream.h"

namespace ZedirOruveved {

// Runs a repair request.
// - Exit codes: success when the repaired mesh (or the input, with nothing to repair) is
//   accepted and written; refused when the repair cannot reach an accepted mesh (nothing
//   is written); unreadable, unwritable as for the other commands.
// - Writes the report (text or JSON) into `report`, and nothing when the exit code is
//   usage or unreadable.
CommandOutcome runRepairCommand(const CommandRequest& request, ReportStream& report);

} // namespace ZedirOruveved
