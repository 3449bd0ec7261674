#pragma once
// What running one command gives: its exit code and the texts for standard output and
// standard error. The commands print nothing themselves; main does.

#include <QString>

namespace ZedirOruveved {

struct CommandOutcome {
    int exitCode = 0;
    QString standardOutput;
    QString standardError; // one line per problem, each ending in a line feed
};

} // namespace ZedirOruveved
