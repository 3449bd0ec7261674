#pragma once
// A cursor over the bytes of a text mesh file (ASCII STL, OBJ, OFF, ASCII PLY), read one
// line at a time. Tokens are separated by blanks, tabs and carriage returns; a line ends
// at a line feed. A UTF-8 byte-order mark, which some editors put before any text, is
// skipped at the start of every text format. Numbers are read in the C locale whatever the process's locale is;
// "nan" and "inf" are numbers too, because a file may hold them and the analysis
// reports them.

#include <charconv>
#include <cstdint>
#include <string_view>

namespace ZedirOruveved {

struct TextCursor {
    const char* position = nullptr;
    const char* end = nullptr;
    std::uint64_t lineNumber = 1; // of the next token

    explicit TextCursor(std::string_view text) : position(text.data()), end(text.data() + text.size()) {}
};

namespace TextScanning {

// The text without a leading UTF-8 byte-order mark (the bytes EF BB BF).
inline std::string_view withoutByteOrderMark(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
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
    while (cursor.position != cursor.end && *cursor.position != '\n')
        ++cursor.position;
    if (cursor.position == cursor.end)
        return false;
    ++cursor.position;
    ++cursor.lineNumber;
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

inline bool nextDouble(TextCursor& cursor, double& value)
{
    return parseDouble(nextToken(cursor), value);
}

inline bool nextInteger(TextCursor& cursor, std::int64_t& value)
{
    return parseInteger(nextToken(cursor), value);
}

// Whether the bytes hold a NUL, which no text mesh file does; it tells a binary file
// that was given a text format's extension.
inline bool holdsNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

} // namespace TextScanning
} // namespace ZedirOruveved
