/*
 * Turns how an isolated Boolean's worker ended into a cause the reports can show and name.
 * workerFailureCause reads a WorkerExit in a fixed order: no cause when it did not fail, a Crashed
 * cause worded from the signal when a signal ended it, otherwise one cause per exit code the
 * worker uses, and Unknown for any other code. The overload taking a MeshBooleanResult only
 * forwards its workerExit. workerFailureKindName gives each kind the spelling the JSON report
 * uses.
 */
#include "worker_failure.h"

#include "exchange/worker_exit_code.h"
#include "exchange/worker_protocol.h"

#include <QLocale>

#include <csignal>

namespace ZedirOruveved {
namespace {

// Counts with thousands separators, "100,000", whatever the user's locale.
QString count(std::uint64_t value)
{
    // The cast picks QLocale's unsigned 64-bit overload, and the fixed locale keeps the comma
    // grouping the same on every machine.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(value));
}

// Six signals get their name and a short meaning in parentheses, so a SIGABRT reads "the worker
// crashed: signal N (SIGABRT, an abort) ended it"; any other number is reported bare.
QString signalText(std::int64_t signal)
{
    const char* name = nullptr;
    switch (signal) {
    case SIGSEGV:
        name = "SIGSEGV, an invalid memory access";
        break;
    case SIGABRT:
        name = "SIGABRT, an abort";
        break;
    case SIGKILL:
        name = "SIGKILL, as when the system ends a process for want of memory";
        break;
    case SIGBUS:
        name = "SIGBUS, an invalid memory access";
        break;
    case SIGFPE:
        name = "SIGFPE, an arithmetic fault";
        break;
    case SIGILL:
        name = "SIGILL, an illegal instruction";
        break;
    default:
        // Returning here leaves the final line to run only when `name` was set by one of the named
        // cases.
        return QStringLiteral("the worker crashed: signal %1 ended it").arg(signal);
    }
    return QStringLiteral("the worker crashed: signal %1 (%2) ended it").arg(signal).arg(QLatin1String(name));
}

} // namespace

std::optional<WorkerFailureCause> workerFailureCause(const MeshBooleanResult& result,
                                                     const McutWorkerProtocol::WorkerLimits& limits)
{
    return workerFailureCause(result.workerExit, limits);
}

std::optional<WorkerFailureCause> workerFailureCause(const WorkerExit& exit,
                                                     const McutWorkerProtocol::WorkerLimits& limits)
{
    // A run that did not fail has no cause, whatever its code holds.
    if (!exit.failed)
        return std::nullopt;
    // The crash test comes before the code switch because for a crashed worker `code` holds the
    // signal, which would otherwise be misread as an exit code.
    if (exit.crashed)
        return WorkerFailureCause{WorkerFailureKind::Crashed, signalText(exit.code)};
    // Any value not listed, Written included, breaks out or falls past the switch and becomes
    // Unknown below.
    switch (static_cast<WorkerExitCode>(exit.code)) {
    case WorkerExitCode::Refused:
        return WorkerFailureCause{WorkerFailureKind::Refused,
                                  QStringLiteral("the worker refused to run: it was started wrongly, or could not cap "
                                                 "its own memory")};
    case WorkerExitCode::InputUnreadable:
        return WorkerFailureCause{WorkerFailureKind::InputUnreadable,
                                  QStringLiteral("the worker could not read the operands from its temporary folder")};
    case WorkerExitCode::InputMalformed:
        return WorkerFailureCause{WorkerFailureKind::InputMalformed,
                                  QStringLiteral("the worker refused the operands it was handed as malformed")};
    case WorkerExitCode::ResultTooLarge:
        // The limits come from the caller, and the default argument is an empty WorkerLimits; both
        // numbers are grouped with commas by count.
        return WorkerFailureCause{WorkerFailureKind::ResultTooLarge,
                                  QStringLiteral("the result is larger than the worker may return (at most %1 "
                                                 "triangles and %2 vertices)")
                                      .arg(count(limits.resultTriangles()), count(limits.resultVertices()))};
    case WorkerExitCode::OutputUnopenable:
        return WorkerFailureCause{
            WorkerFailureKind::OutputUnopenable,
            QStringLiteral("the worker could not create its result file in its temporary folder")};
    case WorkerExitCode::OutputUnwritable:
        return WorkerFailureCause{WorkerFailureKind::OutputUnwritable,
                                  QStringLiteral("the worker could not write its result file in its temporary folder")};
    case WorkerExitCode::Exception:
        return WorkerFailureCause{WorkerFailureKind::Exception,
                                  QStringLiteral("the worker ran out of memory under its cap, or failed unexpectedly")};
    case WorkerExitCode::Written:
        break;
    }
    // The raw code is kept in the text so a person can still see what the worker returned.
    return WorkerFailureCause{WorkerFailureKind::Unknown,
                              QStringLiteral("the worker ended with exit code %1, which it never uses").arg(exit.code)};
}

// The names match the enumerators' spelling; Unknown and any value outside the enumeration both
// give "Unknown".
const char* workerFailureKindName(WorkerFailureKind kind)
{
    switch (kind) {
    case WorkerFailureKind::Refused:
        return "Refused";
    case WorkerFailureKind::InputUnreadable:
        return "InputUnreadable";
    case WorkerFailureKind::InputMalformed:
        return "InputMalformed";
    case WorkerFailureKind::ResultTooLarge:
        return "ResultTooLarge";
    case WorkerFailureKind::OutputUnopenable:
        return "OutputUnopenable";
    case WorkerFailureKind::OutputUnwritable:
        return "OutputUnwritable";
    case WorkerFailureKind::Exception:
        return "Exception";
    case WorkerFailureKind::Crashed:
        return "Crashed";
    case WorkerFailureKind::Unknown:
        break;
    }
    return "Unknown";
}

} // namespace ZedirOruveved
