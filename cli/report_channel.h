#pragma once
// The command's report channel. A backend may print on standard output (MCUT prints a
// licence notice at every dispatch unless it was built not to), and nothing it prints
// may reach the report. So the command keeps a private duplicate of descriptor 1 for its
// report and points descriptor 1 at the standard error stream before any Boolean runs:
// whatever anything else in the process writes to standard output lands there instead.

#include <cstdio>

namespace ZedirOruveved::ReportChannel {

// Takes standard output for the report and hands descriptor 1 to the standard error
// stream (to /dev/null when there is none).
// - Call once, before anything in the process may print on standard output.
// - Returns the stream to write the report to, or null when the process has no standard
//   output to report on; the stream's descriptor is closed in started programs.
std::FILE* claimStandardOutput();

} // namespace ZedirOruveved::ReportChannel
