/*
 * A background thread redraws one status line on standard error while a step runs. step and finish
 * may come from other threads; they change the shared step state under one mutex, which the thread
 * holds whenever it is not waiting. Every write of the line therefore happens under that mutex, so
 * an erase never interleaves with a redraw. The destructor stops and joins the thread before its
 * last erase.
 */
#include "progress_line.h"

#include <QByteArray>

#include <unistd.h>

namespace ZedirOruveved {
namespace {

using namespace std::chrono_literals;

// A step shows once it has run this long; the line is redrawn this often.
constexpr auto showAfter = 500ms;
constexpr auto redrawEvery = 100ms;

// The carriage return goes back to column one and ESC [ K erases to the end of the line, so each
// redraw replaces the previous text in place.
const char eraseLine[] = "\r\x1b[K";

void writeToTerminal(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0)
            return; // a terminal that takes nothing gets nothing; progress is never worth a failure
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

ProgressLine::ProgressLine(bool enabled) : enabled_(enabled)
{
    if (enabled_)
        thread_ = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine()
{
    if (!enabled_)
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (shown_)
        writeToTerminal(eraseLine);
}

void ProgressLine::step(const QString& name, std::int32_t deadlineMs)
{
    if (!enabled_)
        return;
    const std::lock_guard lock(mutex_);
    if (shown_) {
        writeToTerminal(eraseLine);
        shown_ = false;
    }
    running_ = true;
    name_ = name;
    deadlineMs_ = deadlineMs;
    started_ = std::chrono::steady_clock::now();
}

void ProgressLine::finish()
{
    if (!enabled_)
        return;
    const std::lock_guard lock(mutex_);
    running_ = false;
    if (shown_) {
        writeToTerminal(eraseLine);
        shown_ = false;
    }
}

bool ProgressLine::standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void ProgressLine::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Wakes every 100 ms, or at once when the destructor sets stopping_ and notifies.
        wake_.wait_for(lock, redrawEvery, [this] { return stopping_; });
        if (stopping_ || !running_)
            continue;
        const auto elapsed = std::chrono::steady_clock::now() - started_;
        // Steps shorter than half a second never draw, so a quick command leaves the terminal
        // untouched.
        if (elapsed < showAfter)
            continue;
        const double seconds = std::chrono::duration<double>(elapsed).count();
        // For example, a step 2.34 s in with a 30000 ms deadline reads "reading: 2.3 s (deadline
        // 30 s)". The 'g' format with 3 digits drops the trailing zeros.
        QString text = QStringLiteral("%1: %2 s").arg(name_).arg(seconds, 0, 'f', 1);
        if (deadlineMs_ > 0)
            text += QStringLiteral(" (deadline %1 s)").arg(deadlineMs_ / 1000.0, 0, 'g', 3);
        writeToTerminal(eraseLine + text.toUtf8());
        shown_ = true;
    }
}

} // namespace ZedirOruveved
