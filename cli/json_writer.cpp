/*
 * Writes JSON text to a ReportStream piece by piece, without building a tree. A stack of open
 * containers records, for each one, its layout, whether it is an object and whether it is still
 * empty. beforeMember uses this stack to place commas and, in Lines layout, a new line indented by
 * nesting depth; afterKey_ lets the value after a key follow it on the same line. Invariant checks
 * require keys only inside objects, object values only after a key, and finish only once every
 * container is closed.
 */
#include "json_writer.h"

#include "geometry/invariant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace ZedirOruveved {
namespace {

// Beyond these magnitudes the shortest text of an integral double can be a long run of
// digits without a point (1e21 as "1000000000000000000000"), which typed readers take
// for an integer; the exponent form keeps such values short and unmistakably doubles.
constexpr double largestPlainMagnitude = 1e15;
constexpr double smallestPlainMagnitude = 1e-5;

constexpr std::size_t indentWidth = 4;

void appendEscaped(std::string& text, std::string_view utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    text += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\b':
            text += "\\b";
            break;
        case '\f':
            text += "\\f";
            break;
        default:
            if (byte < 0x20) {
                text += "\\u00";
                text += hex[byte >> 4];
                text += hex[byte & 0xF];
            } else {
                text += c;
            }
        }
    }
    text += '"';
}

} // namespace

std::string jsonNumberText(double value)
{
    // JSON has no NaN or infinity, so these values come out as strings rather than numbers.
    if (std::isnan(value))
        return "\"NaN\"";
    if (std::isinf(value))
        return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    char buffer[32];
    const double magnitude = std::fabs(value);
    // Examples: 3.0 is plain and prints "3", which then gains ".0"; 1e15 reaches the upper bound
    // and prints "1e+15"; 0.00001 prints "0.00001" but 0.000001 prints "1e-06".
    const bool plain = magnitude == 0.0 || (magnitude < largestPlainMagnitude && magnitude >= smallestPlainMagnitude);
    // Without a precision, to_chars gives the shortest text that reads back to the same double.
    const auto [end, error] = plain
                                  ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                  : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    MORVANE_INVARIANT(error == std::errc());
    std::string text(buffer, end);
    // Scientific text already reads as a double, so only plain text may need the point; zero
    // prints "0" and becomes "0.0".
    if (plain && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

JsonWriter::JsonWriter(ReportStream& stream) : stream_(stream) {}

void JsonWriter::beforeMember()
{
    if (open_.empty())
        return;
    Open& innermost = open_.back();
    // Every member after the first is preceded by a comma, followed by a space only in Inline
    // layout.
    if (!innermost.empty)
        raw(innermost.layout == Layout::Inline ? ", " : ",");
    innermost.empty = false;
    if (innermost.layout == Layout::Lines) {
        // The depth counts the innermost container, so a member of a top-level Lines object is
        // indented by four spaces.
        newLine(open_.size());
    }
}

void JsonWriter::newLine(std::size_t depth)
{
    static constexpr std::string_view blanks = "                                                                ";
    raw("\n");
    // Blanks are written in chunks of at most 64, so any depth works without a longer constant.
    for (std::size_t left = depth * indentWidth; left > 0;) {
        const std::size_t now = std::min(left, blanks.size());
        raw(blanks.substr(0, now));
        left -= now;
    }
}

void JsonWriter::beforeValue()
{
    // A value right after its key needs no comma or new line, because key already wrote them.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // Outside a key, a value stands alone or is an array element.
    MORVANE_INVARIANT(open_.empty() || !open_.back().object);
    beforeMember();
}

void JsonWriter::key(std::string_view name)
{
    MORVANE_INVARIANT(!open_.empty() && open_.back().object && !afterKey_);
    beforeMember();
    std::string text;
    appendEscaped(text, name);
    text += ": ";
    raw(text);
    afterKey_ = true;
}

void JsonWriter::beginObject(Layout layout)
{
    beforeValue();
    raw("{");
    // A new container starts empty, so its first member gets no comma.
    open_.push_back({layout, true, true});
}

void JsonWriter::beginArray(Layout layout)
{
    beforeValue();
    raw("[");
    open_.push_back({layout, false, true});
}

void JsonWriter::endObject()
{
    MORVANE_INVARIANT(!open_.empty() && open_.back().object && !afterKey_);
    const Open closed = open_.back();
    open_.pop_back();
    // Using the parent's depth puts the closing brace level with the line that opened the
    // container; an empty container closes at once as "{}".
    if (closed.layout == Layout::Lines && !closed.empty) {
        newLine(open_.size());
    }
    raw("}");
}

void JsonWriter::endArray()
{
    MORVANE_INVARIANT(!open_.empty() && !open_.back().object && !afterKey_);
    const Open closed = open_.back();
    open_.pop_back();
    if (closed.layout == Layout::Lines && !closed.empty) {
        newLine(open_.size());
    }
    raw("]");
}

void JsonWriter::string(std::string_view utf8)
{
    beforeValue();
    std::string text;
    text.reserve(utf8.size() + 2);
    appendEscaped(text, utf8);
    raw(text);
}

void JsonWriter::string(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    string(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void JsonWriter::integer(std::uint64_t value)
{
    beforeValue();
    // 24 characters cover the 20 digits of the largest uint64, as well as the sign and 19 digits
    // of the smallest int64.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    raw(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void JsonWriter::integer(std::int64_t value)
{
    beforeValue();
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    raw(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void JsonWriter::number(double value)
{
    beforeValue();
    raw(jsonNumberText(value));
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    raw(value ? "true" : "false");
}

void JsonWriter::null()
{
    beforeValue();
    raw("null");
}

void JsonWriter::finish()
{
    MORVANE_INVARIANT(open_.empty() && !afterKey_);
    // Only a complete document may be finished, and the final newline ends its text.
    raw("\n");
}

} // namespace ZedirOruveved
