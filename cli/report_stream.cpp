/*
 * Collects report bytes in one string. A stream with a file hands the string to the file whenever
 * it reaches 64 KiB, on flush() and at destruction; a stream without a file only accumulates.
 */
#include "report_stream.h"

namespace ZedirOruveved {
namespace {

// Large enough that the file sees few calls, small enough to be no memory at all.
constexpr std::size_t chunkBytes = 64 * 1024;

} // namespace

ReportStream::ReportStream(std::FILE* file) : file_(file)
{
    buffer_.reserve(chunkBytes);
}

ReportStream::~ReportStream()
{
    flush();
}

void ReportStream::write(std::string_view bytes)
{
    buffer_.append(bytes);
    if (file_ != nullptr && buffer_.size() >= chunkBytes)
        flush();
}

void ReportStream::write(char byte)
{
    buffer_.push_back(byte);
    if (file_ != nullptr && buffer_.size() >= chunkBytes)
        flush();
}

void ReportStream::write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void ReportStream::flush()
{
    if (file_ == nullptr)
        return;
    if (!failed_ && !buffer_.empty()) {
        failed_ = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size();
    }
    // The buffer is cleared even after a failed write, so later bytes are dropped instead of
    // piling up in memory.
    buffer_.clear();
    if (!failed_)
        failed_ = std::fflush(file_) != 0;
}

} // namespace ZedirOruveved
