#pragma once
// A cursor over the bytes of a text mesh file (ASCII STL, OBJ, OFF, ASCII PLY), read one
// line at a time, over text held whole or over the whole lines a PieceReader holds (the
// next lines are read when the cursor moves past the last one held, so a token is never
// cut by a piece's end). Tokens are separated by blanks, tabs and carriage returns; a
// line ends at a line feed. A UTF-8 byte-order mark, which some editors put before any
// text, is skipped at the start of every text format. Numbers are read in place, in the C
// locale whatever the process's locale is; "nan" and "inf" are numbers too, because a
// file may hold them and the analysis reports them.

#include "piece_reader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ZedirOruveved {

struct TextCursor {
    const char* position = nullptr;
    const char* end = nullptr;     // of the text, or of the whole lines the pieces hold
    std::uint64_t lineNumber = 1;  // of the next token
    PieceReader* pieces = nullptr; // where the next lines come from; none for text held whole

    explicit TextCursor(std::string_view text) : position(text.data()), end(text.data() + text.size()) {}

    // At the first line the reader holds, or reads.
    explicit TextCursor(PieceReader& reader) : pieces(&reader)
    {
        reader.nextLines(reader.begin());
        position = reader.begin();
        end = reader.linesEnd();
    }
};

namespace TextScanning {

// The text without a leading UTF-8 byte-order mark (the bytes EF BB BF).
inline std::string_view withoutByteOrderMark(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

// Moves past a UTF-8 byte-order mark at the cursor.
inline void skipByteOrderMark(TextCursor& cursor)
{
    if (cursor.end - cursor.position >= 3 && std::memcmp(cursor.position, "\xEF\xBB\xBF", 3) == 0)
        cursor.position += 3;
}

// Whether `word` is `keyword` (written in lower case) in any mix of ASCII cases.
inline bool sameWordAnyCase(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != keyword[i])
            return false;
    }
    return true;
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

inline void skipBlanks(TextCursor& cursor)
{
    while (cursor.position != cursor.end && isBlank(*cursor.position))
        ++cursor.position;
}

// True when nothing but blanks remain on the current line.
inline bool atLineEnd(TextCursor& cursor)
{
    skipBlanks(cursor);
    return cursor.position == cursor.end || *cursor.position == '\n';
}

// Moves to the start of the next line; false at the end of the text.
inline bool nextLine(TextCursor& cursor)
{
    const void* lineFeed = std::memchr(cursor.position, '\n', static_cast<std::size_t>(cursor.end - cursor.position));
    if (lineFeed == nullptr) {
        cursor.position = cursor.end;
        return false;
    }
    cursor.position = static_cast<const char*>(lineFeed) + 1;
    ++cursor.lineNumber;
    if (cursor.position == cursor.end && cursor.pieces != nullptr) {
        cursor.pieces->nextLines(cursor.position);
        cursor.position = cursor.pieces->begin();
        cursor.end = cursor.pieces->linesEnd();
    }
    return true;
}

// The next token of the current line; empty at the line's end.
inline std::string_view nextToken(TextCursor& cursor)
{
    skipBlanks(cursor);
    const char* start = cursor.position;
    while (cursor.position != cursor.end && !isBlank(*cursor.position) && *cursor.position != '\n')
        ++cursor.position;
    return {start, static_cast<std::size_t>(cursor.position - start)};
}

// A whole token as a number; a leading '+' is allowed.
template <typename Number> bool parseNumber(std::string_view text, Number& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && stop == text.data() + text.size();
}

inline bool parseDouble(std::string_view text, double& value)
{
    return parseNumber(text, value);
}

inline bool parseInteger(std::string_view text, std::int64_t& value)
{
    return parseNumber(text, value);
}

// The next token of the current line as a number, parsed where it stands: it must end at
// a blank, a line end or the text's end (which no number's characters are, so the number
// is the whole token).
template <typename Number> bool nextNumber(TextCursor& cursor, Number& value)
{
    skipBlanks(cursor);
    const char* start = cursor.position;
    if (start != cursor.end && *start == '+')
        ++start;
    const auto [stop, error] = std::from_chars(start, cursor.end, value);
    cursor.position = stop;
    if (error != std::errc() || stop == start)
        return false;
    return stop == cursor.end || isBlank(*stop) || *stop == '\n';
}

inline bool nextDouble(TextCursor& cursor, double& value)
{
    return nextNumber(cursor, value);
}

inline bool nextInteger(TextCursor& cursor, std::int64_t& value)
{
    return nextNumber(cursor, value);
}

// Whether the bytes hold a NUL, which no text mesh file does; it tells a binary file
// that was given a text format's extension.
inline bool holdsNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

} // namespace TextScanning
} // namespace ZedirOruveved
