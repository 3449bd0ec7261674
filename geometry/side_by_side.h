#pragma once
// Two independent pieces of work at the same time: the second on a thread of its own,
// the first on the calling thread. Used where two pieces of work share nothing: a
// Boolean's two operands (the pipeline's analyses, the engine's operand preparation),
// the analysis's topology beside its self-intersection search. Each piece stays on one
// thread, so its results are the same as when the two run one after the other.

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace ZedirOruveved {

// Runs first() and second() and returns when both are done.
// - second runs on a new thread; when no thread can be started it runs after first.
// - An exception from either (only allocation failures are expected) is rethrown once
//   both have ended, the first's before the second's.
template <typename First, typename Second> void runSideBySide(First&& first, Second&& second)
{
    std::exception_ptr secondFailure;
    std::thread helper;
    try {
        helper = std::thread([&second, &secondFailure] {
            try {
                second();
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had (a process at its limits): one after the other.
        first();
        second();
        return;
    }
    std::exception_ptr firstFailure;
    try {
        first();
    } catch (...) {
        firstFailure = std::current_exception();
    }
    helper.join();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    if (secondFailure)
        std::rethrow_exception(secondFailure);
}

} // namespace ZedirOruveved
