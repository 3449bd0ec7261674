#pragma once
// One updating line on standard error that says what a long command is doing: the step,
// how long it has run and, for a step with a deadline, the deadline. A step shows only
// once it has run for half a second, so quick commands print nothing; the line is
// rewritten in place (carriage return, erase to end of line) and erased when the step
// ends. Only a terminal gets it: on a pipe or a file nothing is ever written.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ZedirOruveved {

class ProgressLine {
  public:
    // Shows the line on standard error when `enabled`; otherwise every call does nothing.
    explicit ProgressLine(bool enabled);
    // Erases any line shown.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // A new step begins now ("reading"); `deadlineMs` > 0 names the step's deadline.
    // - Safe to call from any thread.
    void step(const QString& name, std::int32_t deadlineMs = 0);
    // No step runs any more; erases any line shown. Call before writing a report.
    void finish();

    // Whether standard error is a terminal.
    static bool standardErrorIsTerminal();

  private:
    void run();

    bool enabled_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool running_ = false; // a step is running
    bool shown_ = false;   // a line is on the terminal
    QString name_;
    std::int32_t deadlineMs_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};

} // namespace ZedirOruveved
