#pragma once
// What running one command gives: its exit code and the text for standard error. The
// command writes its report into the ReportStream that main gives it (standard output),
// as a stream, so that a long report is never held whole; main prints the error text.

#include <QString>

namespace ZedirOruveved {

struct CommandOutcome {
    int exitCode = 0;
    QString standardError; // one line per problem, each ending in a line feed
};

} // namespace ZedirOruveved
