#pragma once
// Interrupting mesh-boolean (SIGINT from the terminal, SIGTERM, SIGHUP) while an isolated
// Boolean runs. A signal that ended the process there would leave the worker's workspace
// behind, so within the scope the handler only records the signal (one store to a
// sig_atomic_t, which is async-signal-safe). The service asks for it while it waits for
// the worker, kills the worker and removes the workspace; the command then exits with
// 128 + the signal's number. SIGKILL cannot be caught: after it, the workspace stays
// behind under its name (see runWorker).

#include <QString>

#include <csignal>

namespace ZedirOruveved {

// While it lives, SIGINT, SIGTERM and SIGHUP are recorded instead of ending the process;
// the former dispositions come back when it ends. A signal the process ignores (as under
// nohup) stays ignored.
// - One scope at a time; it records the first signal that arrives.
class InterruptionScope {
  public:
    InterruptionScope();
    ~InterruptionScope();
    InterruptionScope(const InterruptionScope&) = delete;
    InterruptionScope& operator=(const InterruptionScope&) = delete;

    // The number of the first signal received within the scope, or 0.
    static int receivedSignal();

  private:
    struct sigaction former_[3] = {};
    bool installed_[3] = {};
};

// "SIGINT", "SIGTERM" or "SIGHUP"; "a signal" for any other number.
const char* interruptingSignalName(int signal);

// The line on standard error of a command whose worker an interruption ended: "mesh-boolean:
// interrupted by SIGINT; the worker was ended, its workspace removed and nothing written".
QString interruptedWorkerLine(int signal);

} // namespace ZedirOruveved
