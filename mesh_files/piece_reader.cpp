/*
 * Gives readers a window on a file's bytes, either a string held whole or a ByteSource read into a
 * growing buffer a piece at a time. begin_ to dataEnd_ is what is held, and heldOffset_ is the
 * file offset of begin_. linesEnd_ lies just past the last '\n' read, so a line reader sees a line
 * without '\n' only once the source has ended. Once NULs are watched for, a piece holding one ends
 * the source and is dropped.
 */
#include "piece_reader.h"

#include <cstring>

namespace ZedirOruveved {
namespace {

const char* lastLineFeed(const char* from, const char* to)
{
    // memrchr is a GNU extension. This returns the position just past the last '\n' in the range,
    // or null when there is none.
    const void* found = memrchr(from, '\n', static_cast<std::size_t>(to - from));
    return found == nullptr ? nullptr : static_cast<const char*>(found) + 1;
}

} // namespace

// Bytes held whole are already all lines and the source has ended, so readMore only moves begin_.
PieceReader::PieceReader(std::string_view bytes)
    : whole_(bytes), fileBytes_(bytes.size()), begin_(bytes.data()), linesEnd_(bytes.data() + bytes.size()),
      dataEnd_(bytes.data() + bytes.size()), sourceEnded_(true)
{
}

PieceReader::PieceReader(ByteSource source, std::size_t pieceBytes)
    : source_(std::move(source)), buffer_(std::max<std::size_t>(pieceBytes, 1)), fileBytes_(source_.size),
      begin_(buffer_.data()), linesEnd_(buffer_.data()), dataEnd_(buffer_.data())
{
}

bool PieceReader::endsOnNul(const char* from, const char* to)
{
    if (!watchNul_ || from >= to || std::memchr(from, '\0', static_cast<std::size_t>(to - from)) == nullptr)
        return false;
    sawNul_ = true;
    sourceEnded_ = true;
    return true;
}

void PieceReader::watchForNul(const char* from)
{
    watchNul_ = true;
    if (endsOnNul(from, dataEnd_))
        dataEnd_ = linesEnd_ = std::max(from, begin_);
}

void PieceReader::readMore(const char* from, bool wholeLine, std::size_t bytes)
{
    // Adding the bytes passed over keeps heldOffset_ the file offset of begin_.
    heldOffset_ += static_cast<std::uint64_t>(from - begin_);
    if (!source_.read) {
        begin_ = from;
        return;
    }
    const auto kept = static_cast<std::size_t>(dataEnd_ - from);
    // keptLines is zero when `from` lies past linesEnd_.
    const auto keptLines = static_cast<std::size_t>(std::max(linesEnd_, from) - from);
    std::memmove(buffer_.data(), from, kept);
    begin_ = buffer_.data();
    dataEnd_ = begin_ + kept;
    linesEnd_ = begin_ + keptLines;
    for (;;) {
        const auto held = static_cast<std::size_t>(dataEnd_ - begin_);
        if (wholeLine ? linesEnd_ > begin_ : held >= bytes)
            return;
        if (sourceEnded_) {
            // At the end of the source, a last line without '\n' counts as whole.
            linesEnd_ = dataEnd_;
            return;
        }
        // A full buffer is doubled, and the pointers are rebuilt because resize may move the data.
        // A 64 KiB buffer holding a 64 KiB line with no '\n' grows to 128 KiB.
        if (held == buffer_.size()) {
            const auto lines = static_cast<std::size_t>(linesEnd_ - begin_);
            buffer_.resize(2 * buffer_.size());
            begin_ = buffer_.data();
            dataEnd_ = begin_ + held;
            linesEnd_ = begin_ + lines;
        }
        char* fresh = buffer_.data() + held;
        const std::size_t got = source_.read(fresh, buffer_.size() - held, problem_);
        // No bytes or a problem ends the source. The loop then checks again, and in wholeLine mode
        // it turns the rest into a line.
        if (got == 0 || !problem_.empty()) {
            sourceEnded_ = true;
            continue;
        }
        dataEnd_ = fresh + got;
        if (endsOnNul(fresh, dataEnd_)) {
            dataEnd_ = linesEnd_ = fresh;
            return;
        }
        // Fresh bytes without '\n' leave linesEnd_ where it was, so the loop reads on.
        if (const char* lineEnd = lastLineFeed(fresh, dataEnd_))
            linesEnd_ = lineEnd;
    }
}

bool PieceReader::nextLines(const char* from)
{
    if (from < linesEnd_)
        return true;
    readMore(from, true, 0);
    return linesEnd_ > begin_;
}

bool PieceReader::readAtLeast(const char*& from, std::size_t bytes)
{
    readMore(from, false, bytes);
    // `from` is moved to begin_ because the buffer may have moved or been shifted.
    from = begin_;
    return static_cast<std::size_t>(dataEnd_ - begin_) >= bytes;
}

void PieceReader::readToEnd()
{
    while (!sourceEnded_) {
        // Held bytes are discarded. Reading goes on only to find a NUL or a problem and to keep
        // heldOffset_ current.
        heldOffset_ += static_cast<std::uint64_t>(dataEnd_ - begin_);
        begin_ = linesEnd_ = dataEnd_ = buffer_.data();
        const std::size_t got = source_.read(buffer_.data(), buffer_.size(), problem_);
        if (got == 0 || !problem_.empty() || endsOnNul(buffer_.data(), buffer_.data() + got)) {
            sourceEnded_ = true;
            return;
        }
        linesEnd_ = dataEnd_ = buffer_.data() + got;
    }
}

bool PieceReader::rewind(std::uint64_t offset)
{
    if (offset > fileBytes_)
        return false;
    if (!source_.read) {
        begin_ = whole_.data() + offset;
        heldOffset_ = offset;
        return true;
    }
    // A source is read again only through seek; a failed seek sets problem_.
    if (!source_.seek || !source_.seek(offset)) {
        problem_ = "cannot read the file again";
        return false;
    }
    heldOffset_ = offset;
    begin_ = dataEnd_ = linesEnd_ = buffer_.data();
    sourceEnded_ = false;
    // Refills the buffer from `offset` until it holds a whole line.
    readMore(begin_, true, 0);
    return problem_.empty();
}

} // namespace ZedirOruveved
