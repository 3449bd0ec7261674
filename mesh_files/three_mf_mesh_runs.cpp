#include "three_mf_mesh_runs.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace ZedirOruveved {
namespace {

// An element longer than this is not of the plain form; the XML path reads it. It also
// bounds the bytes scanned again when an element is cut by the end of a chunk.
constexpr std::size_t longestPlainElement = 4096;
// More attributes than this and the element is left to the XML path.
constexpr std::size_t mostPlainAttributes = 16;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

enum class Outcome { Taken, NeedsMoreBytes, Other };

// Counts the line end at text[at] if there is one, as the XML library does: "\r\n" once
// (at its '\n'), a lone '\r' and a '\n' once each. A '\r' at the end of the bytes cannot
// be told yet: returns false.
bool countLineEnd(std::string_view text, std::size_t at, std::uint64_t& lines)
{
    if (text[at] == '\n') {
        ++lines;
    } else if (text[at] == '\r') {
        if (at + 1 >= text.size())
            return false;
        if (text[at + 1] != '\n')
            ++lines;
    }
    return true;
}

// One plain empty element <name a="..." b='...'/> at the front of `text`, whose first
// byte is '<'. attribute(name, value) returns false to leave the element to the XML path.
template <typename Attribute>
Outcome scanElement(std::string_view text, std::string_view name, std::size_t& length, std::uint64_t& lines,
                    Attribute&& attribute)
{
    const std::size_t end = std::min(text.size(), longestPlainElement);
    const auto tooShort = [&]() {
        return text.size() < longestPlainElement ? Outcome::NeedsMoreBytes : Outcome::Other;
    };
    std::size_t at = 1;
    for (const char c : name) {
        if (at >= end)
            return tooShort();
        if (text[at++] != c)
            return Outcome::Other;
    }
    std::array<std::string_view, mostPlainAttributes> seen;
    std::size_t seenCount = 0;
    for (;;) {
        bool spaced = false;
        while (at < end && isSpace(text[at])) {
            if (!countLineEnd(text, at, lines))
                return Outcome::NeedsMoreBytes;
            spaced = true;
            ++at;
        }
        if (at >= end)
            return tooShort();
        if (text[at] == '/') {
            if (at + 1 >= end)
                return tooShort();
            if (text[at + 1] != '>')
                return Outcome::Other;
            length = at + 2;
            return Outcome::Taken;
        }
        if (!spaced || !isNameStart(text[at]))
            return Outcome::Other;
        const std::size_t nameBegin = at;
        while (at < end && isNameChar(text[at]))
            ++at;
        if (at >= end)
            return tooShort();
        const std::string_view attributeName = text.substr(nameBegin, at - nameBegin);
        // A prefix needs a namespace, and a namespace declaration changes what follows.
        if (text[at] == ':' || attributeName.starts_with("xmlns") || seenCount == mostPlainAttributes)
            return Outcome::Other;
        for (std::size_t k = 0; k < seenCount; ++k)
            if (seen[k] == attributeName)
                return Outcome::Other; // a repeated attribute is not well-formed
        seen[seenCount++] = attributeName;
        while (at < end && isSpace(text[at])) {
            if (!countLineEnd(text, at, lines))
                return Outcome::NeedsMoreBytes;
            ++at;
        }
        if (at >= end)
            return tooShort();
        if (text[at++] != '=')
            return Outcome::Other;
        while (at < end && isSpace(text[at])) {
            if (!countLineEnd(text, at, lines))
                return Outcome::NeedsMoreBytes;
            ++at;
        }
        if (at >= end)
            return tooShort();
        const char quote = text[at++];
        if (quote != '"' && quote != '\'')
            return Outcome::Other;
        const std::size_t valueBegin = at;
        for (;; ++at) {
            if (at >= end)
                return tooShort();
            const char c = text[at];
            if (c == quote)
                break;
            // An entity or markup, a control character or anything beyond ASCII: the XML
            // path decides what it means.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '<' || c == '&' || byte >= 0x80 || (byte < 0x20 && !isSpace(c)))
                return Outcome::Other;
            if (!countLineEnd(text, at, lines))
                return Outcome::NeedsMoreBytes;
        }
        if (!attribute(attributeName, text.substr(valueBegin, at - valueBegin)))
            return Outcome::Other;
        ++at; // the closing quote
    }
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

// Whether `text` holds `expected` from `at`; advances past it when it does.
bool takeLiteral(std::string_view text, std::size_t& at, std::string_view expected)
{
    if (text.size() - at < expected.size())
        return false;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (text[at + k] != expected[k])
            return false;
    }
    at += expected.size();
    return true;
}

// The element in the layout nearly every writer uses, `<vertex x="1" y="2" z="3"/>`: its
// three attributes in order, one space before each, double quotes, values made of number
// characters only. It is read without the general scan when value(k, text) takes each
// value; false leaves the element (also one cut by the end of the bytes) to the general
// scan, which decides alone. `parts` are the texts before the three values and after the
// last one.
template <typename Value>
bool scanUsualElement(std::string_view text, const std::array<std::string_view, 4>& parts, std::size_t& length,
                      Value&& value)
{
    std::size_t at = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!takeLiteral(text, at, parts[k]))
            return false;
        const std::size_t begin = at;
        while (at < text.size() && isNumberChar(text[at]))
            ++at;
        if (at >= text.size() || text[at] != '"' || !value(k, text.substr(begin, at - begin)))
            return false;
    }
    if (!takeLiteral(text, at, parts[3]))
        return false;
    length = at;
    return true;
}

constexpr std::array<std::string_view, 4> usualVertexParts = {"<vertex x=\"", "\" y=\"", "\" z=\"", "\"/>"};
constexpr std::array<std::string_view, 4> usualTriangleParts = {"<triangle v1=\"", "\" v2=\"", "\" v3=\"", "\"/>"};

// Scans elements named `name` and white space; take(length-prefixed text) scans one
// element and commits it, or returns Other to stop before it.
template <typename TakeElement> ThreeMfRunScan scanRun(std::string_view text, TakeElement&& takeElement)
{
    ThreeMfRunScan scan;
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && isSpace(text[at])) {
            if (!countLineEnd(text, at, scan.lines)) {
                scan.needsMoreBytes = true;
                scan.consumed = at;
                return scan;
            }
            ++at;
        }
        scan.consumed = at;
        if (at >= text.size()) {
            scan.needsMoreBytes = true;
            return scan;
        }
        if (text[at] != '<')
            return scan;
        std::size_t length = 0;
        std::uint64_t lines = 0;
        const Outcome outcome = takeElement(text.substr(at), length, lines);
        if (outcome != Outcome::Taken) {
            scan.needsMoreBytes = outcome == Outcome::NeedsMoreBytes;
            return scan;
        }
        at += length;
        scan.lines += lines;
    }
}

} // namespace

bool threeMfFiniteNumber(std::string_view text, double& value)
{
    text = trimmed(text);
    if (text.size() > ThreeMfNumbers::longestNumberText)
        return false;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && stop == text.data() + text.size() && std::isfinite(value);
}

bool threeMfUnsigned(std::string_view text, std::uint64_t& value)
{
    text = trimmed(text);
    if (text.empty() || text.size() > ThreeMfNumbers::longestNumberText)
        return false;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && stop == text.data() + text.size();
}

ThreeMfRunScan scanThreeMfVertices(std::string_view text, std::vector<Point>& vertices)
{
    return scanRun(text, [&vertices](std::string_view element, std::size_t& length, std::uint64_t& lines) {
        std::array<double, 3> coordinates{};
        if (vertices.size() < std::numeric_limits<std::uint32_t>::max() &&
            scanUsualElement(element, usualVertexParts, length, [&](std::size_t k, std::string_view value) {
                return threeMfFiniteNumber(value, coordinates[k]);
            })) {
            vertices.push_back({coordinates[0], coordinates[1], coordinates[2]});
            return Outcome::Taken;
        }
        unsigned found = 0;
        const Outcome outcome =
            scanElement(element, "vertex", length, lines, [&](std::string_view name, std::string_view value) {
                if (name.size() != 1 || name[0] < 'x' || name[0] > 'z')
                    return true; // not ours, and ignored either way
                const auto k = static_cast<unsigned>(name[0] - 'x');
                found |= 1u << k;
                return threeMfFiniteNumber(value, coordinates[k]);
            });
        if (outcome != Outcome::Taken)
            return outcome;
        if (found != 7u || vertices.size() == std::numeric_limits<std::uint32_t>::max())
            return Outcome::Other; // the XML path names the problem
        vertices.push_back({coordinates[0], coordinates[1], coordinates[2]});
        return Outcome::Taken;
    });
}

ThreeMfRunScan scanThreeMfTriangles(std::string_view text, std::uint64_t vertexCount, std::vector<Triangle>& triangles)
{
    return scanRun(text, [&](std::string_view element, std::size_t& length, std::uint64_t& lines) {
        Triangle triangle{};
        if (scanUsualElement(element, usualTriangleParts, length, [&](std::size_t k, std::string_view value) {
                std::uint64_t index = 0;
                if (!threeMfUnsigned(value, index) || index >= vertexCount)
                    return false;
                triangle[k] = static_cast<std::uint32_t>(index);
                return true;
            })) {
            triangles.push_back(triangle);
            return Outcome::Taken;
        }
        unsigned found = 0;
        const Outcome outcome =
            scanElement(element, "triangle", length, lines, [&](std::string_view name, std::string_view value) {
                if (name.size() != 2 || name[0] != 'v' || name[1] < '1' || name[1] > '3')
                    return true;
                const auto k = static_cast<unsigned>(name[1] - '1');
                std::uint64_t index = 0;
                if (!threeMfUnsigned(value, index) || index >= vertexCount)
                    return false;
                triangle[k] = static_cast<std::uint32_t>(index);
                found |= 1u << k;
                return true;
            });
        if (outcome != Outcome::Taken)
            return outcome;
        if (found != 7u)
            return Outcome::Other;
        triangles.push_back(triangle);
        return Outcome::Taken;
    });
}

} // namespace ZedirOruveved
