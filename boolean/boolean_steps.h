#pragma once
// The steps of one Boolean as the service takes them, for a caller that wants to show
// where a long Boolean is. The service only reports a step as it begins; it prints
// nothing and never waits on the observer's account.

#include <functional>

namespace ZedirOruveved {

enum class BooleanStep {
    AnalysingOperands, // the pipeline analyses both operands (in the calling process)
    Boolean,           // the backend computes the Boolean (in the worker when isolated)
    AnalysingResult,   // the produced mesh is analysed and judged
};

// Called as each step begins, on the thread that runs the step; may be empty.
// - Must return quickly and must not call back into the service.
using BooleanStepObserver = std::function<void(BooleanStep)>;

} // namespace ZedirOruveved
