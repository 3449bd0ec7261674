#pragma once
// Whether an output file can be made at all, checked before any long work: a Boolean or
// an analysis should not run for seconds only to find its output folder missing.

#include <QString>

#include <string>

namespace ZedirOruveved {

// The problem with writing to `path` (its folder missing or not writable, or the path a
// directory), or an empty text when nothing speaks against it. Writing can still fail
// later; the writers report that themselves.
std::string outputPathProblem(const QString& path);

} // namespace ZedirOruveved
