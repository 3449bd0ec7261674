#pragma once
// MORVANE_INVARIANT states an internal invariant: a condition that only a bug in this
// project can break, never bad input (bad input is a failure value with a message).
// Builds configured with MORVANE_CHECK_INVARIANTS (the default outside Release: the test,
// sanitizer and fuzzing builds) check it and abort with the file, line and condition on
// standard error; a Release build compiles it to nothing and evaluates nothing.

#ifdef MORVANE_CHECK_INVARIANTS
#include <cstdio>
#include <cstdlib>

namespace ZedirOruveved::detail {
[[noreturn]] inline void invariantFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}
} // namespace ZedirOruveved::detail

#define MORVANE_INVARIANT(condition)                                                                                   \
    ((condition) ? static_cast<void>(0) : ::ZedirOruveved::detail::invariantFailed(#condition, __FILE__, __LINE__))
#else
#define MORVANE_INVARIANT(condition) static_cast<void>(sizeof(!(condition)))
#endif
