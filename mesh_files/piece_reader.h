#pragma once
// The bytes of a file being read, held in one reused buffer a piece at a time so that a
// large file is never held whole, or held whole already when the caller has them. A text
// reader sees whole lines: what it is given ends at a line feed or at the file's end, and
// the line a piece cuts waits at the buffer's start for the rest of it. A binary reader
// asks for at least so many bytes from where it stands.
// - A line longer than the buffer grows the buffer, so a file that is one line is held
//   whole; nothing else grows it beyond what a binary reader asks for.
// - Once asked to, the reader watches for a NUL, which no text mesh file holds: the bytes
//   end where it is found and sawNul() tells why.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ZedirOruveved {

// Where the bytes of a file come from when it is read a piece at a time.
struct ByteSource {
    // Copies the next bytes into `room` (at most `size`) and returns how many; 0 at the
    // file's end, or with `problem` set when the file cannot be read.
    std::function<std::size_t(char* room, std::size_t size, std::string& problem)> read;
    // Moves to a byte of the file, counted from its start; false when it cannot.
    std::function<bool(std::uint64_t offset)> seek;
    std::uint64_t size = 0; // the file's bytes
};

class PieceReader {
  public:
    static constexpr std::size_t defaultPieceBytes = 1 << 20;

    // The bytes held whole; `bytes` must outlive the reader.
    explicit PieceReader(std::string_view bytes);
    // The file `source` reads, a piece of `pieceBytes` at a time; nothing is read yet.
    explicit PieceReader(ByteSource source, std::size_t pieceBytes = defaultPieceBytes);

    std::uint64_t fileBytes() const { return fileBytes_; }

    // The held bytes: [begin(), end()). Pointers into them stay valid until the next call
    // of nextLines, ensure or rewind.
    const char* begin() const { return begin_; }
    const char* end() const { return dataEnd_; }
    // The end of the whole lines held: just after a line feed, or end() at the file's end.
    const char* linesEnd() const { return linesEnd_; }

    // Drops the bytes before `from` (at most linesEnd()) and holds at least one more whole
    // line after those kept; false when there is none (the file's end, a NUL or a read
    // problem), with the kept bytes still held.
    bool nextLines(const char* from);

    // Drops the bytes before `from` (a pointer into the held bytes, updated) and holds at
    // least `bytes` bytes from there; false when the file ends, holds a NUL or cannot be
    // read first.
    bool ensure(const char*& from, std::size_t bytes)
    {
        return static_cast<std::size_t>(dataEnd_ - from) >= bytes || readAtLeast(from, bytes);
    }

    // Reads the rest of the file past, for a NUL in it or a problem reading it.
    void readToEnd();

    // From now on, bytes from `from` on that hold a NUL end the file there.
    void watchForNul(const char* from);
    bool sawNul() const { return sawNul_; }

    // The byte offset in the file of a held byte.
    std::uint64_t offsetOf(const char* at) const { return heldOffset_ + static_cast<std::uint64_t>(at - begin_); }
    // Holds the file again from `offset` (a byte offset in the file), with at least one
    // whole line; false when the file cannot be read from there.
    bool rewind(std::uint64_t offset);

    // Why the file could not be read, when it could not; empty otherwise.
    const std::string& problem() const { return problem_; }

  private:
    // Keeps [from, dataEnd_) at the buffer's start and reads until `enough` says so or the
    // file ends.
    void readMore(const char* from, bool wholeLine, std::size_t bytes);
    bool endsOnNul(const char* from, const char* to);
    bool readAtLeast(const char*& from, std::size_t bytes);

    std::string_view whole_; // the bytes, when held whole
    ByteSource source_;
    std::vector<char> buffer_;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t heldOffset_ = 0; // the file offset of begin_
    const char* begin_ = nullptr;
    const char* linesEnd_ = nullptr;
    const char* dataEnd_ = nullptr;
    bool sourceEnded_ = false;
    bool watchNul_ = false;
    bool sawNul_ = false;
    std::string problem_;
};

} // namespace ZedirOruveved
