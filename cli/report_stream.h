#pragma once
// Where a report goes: bytes appended in order to a buffer that is handed to a file in
// chunks, so a report of any length needs only the buffer's memory. Without a file the
// stream keeps everything it was given, for callers that want the report as a whole.

#include <QString>

#include <cstdio>
#include <string>
#include <string_view>

namespace ZedirOruveved {

class ReportStream {
  public:
    // Keeps every byte; collected() gives them.
    ReportStream() = default;
    // Writes to `file` (not owned) whenever a chunk is full, and on flush().
    explicit ReportStream(std::FILE* file);
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;
    // Flushes what is left.
    ~ReportStream();

    void write(std::string_view bytes);
    void write(char byte);
    // The UTF-8 bytes of `text`.
    void write(const QString& text);
    // Hands the buffer to the file and flushes the file; a stream without a file keeps it.
    void flush();

    // Every byte written so far, for a stream without a file.
    const std::string& collected() const { return buffer_; }
    // True once the file refused bytes (a closed pipe, a full disk); later bytes are dropped.
    bool failed() const { return failed_; }

  private:
    std::FILE* file_ = nullptr;
    std::string buffer_;
    bool failed_ = false;
};

} // namespace ZedirOruveved
