#pragma once
// The bytes of a file being written, gathered in one reused buffer and handed to a sink
// a piece at a time, so that a large file is never held whole. A writer asks for room for
// the longest text of its next item, writes the item straight into it with the put
// functions below and commits what it wrote; numbers take the shortest text that reads
// back to the same value (std::to_chars), in the C locale whatever the process's is.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace ZedirOruveved {

namespace PutText {

constexpr std::size_t longestDouble = 24; // "-2.2250738585072014e-308"
constexpr std::size_t longestIndex = 10;  // "4294967296", one past the largest 32-bit index
constexpr std::size_t longestCount = 20;  // "18446744073709551615"

inline char* text(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

inline char* character(char* at, char c)
{
    *at = c;
    return at + 1;
}

// The shortest text that reads back to `value`; "nan", "inf" and "-inf" for the others.
inline char* number(char* at, double value)
{
    return std::to_chars(at, at + longestDouble, value).ptr;
}

// An index or a count (OBJ's count from 1 needs the one past the largest 32-bit index).
inline char* number(char* at, std::uint64_t value)
{
    return std::to_chars(at, at + longestCount, value).ptr;
}

// Three numbers separated by single blanks (a point's coordinates, a triangle's corners).
template <typename Number> char* numbers(char* at, Number a, Number b, Number c)
{
    at = character(number(at, a), ' ');
    at = character(number(at, b), ' ');
    return number(at, c);
}

} // namespace PutText

class PieceWriter {
  public:
    // Hands the bytes on in order; returns false when they could not be written.
    using Sink = std::function<bool(std::string_view bytes)>;

    explicit PieceWriter(const Sink& sink, std::size_t pieceBytes = 1 << 18) : sink_(sink), buffer_(pieceBytes) {}

    // Where the next `bytes` bytes go (at most the piece size); the piece so far is handed
    // on first when it has too little room left.
    char* room(std::size_t bytes)
    {
        if (buffer_.size() - used_ < bytes)
            flush();
        return buffer_.data() + used_;
    }

    // Takes the bytes written into the room up to `end`.
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    void text(std::string_view text) { commit(PutText::text(room(text.size()), text)); }

    // Whether the sink has refused bytes; what follows is then dropped.
    bool failed() const { return failed_; }

    // Hands on what is left; true when the sink took every byte.
    bool finish()
    {
        flush();
        return !failed_;
    }

  private:
    void flush()
    {
        if (used_ > 0 && !failed_)
            failed_ = !sink_(std::string_view(buffer_.data(), used_));
        used_ = 0;
    }

    const Sink& sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

} // namespace ZedirOruveved
