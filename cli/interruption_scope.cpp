/*
 * Installs a recording handler for SIGINT, SIGTERM and SIGHUP for the life of a scope. It keeps
 * the first signal in a file-level flag that receivedSignal reads, and on destruction restores
 * each disposition it replaced.
 */
#include "interruption_scope.h"

namespace ZedirOruveved {
namespace {

constexpr int interruptingSignals[3] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t received = 0;

extern "C" void recordSignal(int signal)
{
    // Later signals leave the first one in place, so the exit status reflects what interrupted the
    // run first.
    if (received == 0)
        received = signal;
}

} // namespace

InterruptionScope::InterruptionScope()
{
    // Reset so that a signal recorded in an earlier scope is not reported by this one.
    received = 0;
    struct sigaction action = {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        if (sigaction(interruptingSignals[i], nullptr, &former_[i]) != 0 || former_[i].sa_handler == SIG_IGN)
            continue;
        installed_[i] = sigaction(interruptingSignals[i], &action, nullptr) == 0;
    }
}

InterruptionScope::~InterruptionScope()
{
    for (int i = 0; i < 3; ++i)
        if (installed_[i])
            sigaction(interruptingSignals[i], &former_[i], nullptr);
}

int InterruptionScope::receivedSignal()
{
    return received;
}

const char* interruptingSignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

QString interruptedWorkerLine(int signal)
{
    return QStringLiteral("mesh-boolean: interrupted by %1; the worker was ended, its workspace removed and nothing "
                          "written\n")
        .arg(QLatin1String(interruptingSignalName(signal)));
}

} // namespace ZedirOruveved
