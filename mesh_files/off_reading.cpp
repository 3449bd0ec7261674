// OFF: a header word ("OFF", or with the prefixes ST, C and N for texture, colour and
// normal data), the vertex, face and edge counts, one vertex per line (x y z, then
// whatever the prefixes add), one face per line (corner count, zero-based corners, then
// an optional colour). '#' starts a comment. What follows the needed numbers on a line is
// ignored, so every prefix variant reads the same way.

#include "mesh_format_readers.h"
#include "text_cursor.h"

#include <algorithm>
#include <string>

namespace ZedirOruveved::MeshFormatReaders {
namespace {

std::string atLine(const TextCursor& cursor)
{
    return "line " + std::to_string(cursor.lineNumber) + ": ";
}

// The next token of the current line; a comment ends the line.
std::string_view offToken(TextCursor& cursor)
{
    const std::string_view token = TextScanning::nextToken(cursor);
    if (!token.empty() && token.front() == '#') {
        while (cursor.position != cursor.end && *cursor.position != '\n')
            ++cursor.position;
        return {};
    }
    return token;
}

// Skips blank and comment lines; false at the end of the text.
bool toContentLine(TextCursor& cursor)
{
    for (;;) {
        const char* lineStart = cursor.position;
        const std::uint64_t line = cursor.lineNumber;
        if (!offToken(cursor).empty()) {
            cursor.position = lineStart;
            cursor.lineNumber = line;
            return true;
        }
        if (!TextScanning::nextLine(cursor))
            return false;
    }
}

std::string truncation(const char* what, std::uint64_t read, std::uint64_t declared)
{
    return "OFF file ends after " + std::to_string(read) + " of " + std::to_string(declared) + " " + what +
           " (truncated?)";
}

} // namespace

std::string readOff(std::string_view bytes, PolygonSoup& soup)
{
    if (TextScanning::holdsNul(bytes))
        return "holds binary data; not an OFF text file";
    TextCursor cursor(bytes);
    if (!toContentLine(cursor))
        return "holds no OFF header";
    const std::string_view header = offToken(cursor);
    const std::size_t off = header.rfind("OFF");
    if (off == std::string_view::npos || off + 3 != header.size())
        return atLine(cursor) + "does not start with an OFF header (found '" + std::string(header.substr(0, 40)) + "')";
    const std::string_view prefix = header.substr(0, off);
    if (prefix.find_first_not_of("STCN") != std::string_view::npos)
        return atLine(cursor) + "'" + std::string(header) + "' files are not supported (only 3-D OFF)";
    std::string_view next = offToken(cursor);
    if (next == "BINARY")
        return atLine(cursor) + "binary OFF files are not supported";
    if (next.empty()) {
        TextScanning::nextLine(cursor);
        if (!toContentLine(cursor))
            return "OFF file ends before its counts";
        next = offToken(cursor);
    }
    std::int64_t vertexCount = 0;
    std::int64_t faceCount = 0;
    if (!TextScanning::parseInteger(next, vertexCount) || !TextScanning::parseInteger(offToken(cursor), faceCount) ||
        vertexCount < 0 || faceCount < 0)
        return atLine(cursor) + "expected the vertex and face counts";
    if (vertexCount > 0xFFFFFFFFll)
        return atLine(cursor) + "vertex count " + std::to_string(vertexCount) + " exceeds 32-bit indices";
    // A vertex line takes at least six bytes and a face line at least eight; a count
    // beyond that is a lie, and storage is sized by the bytes, not by the count.
    soup.vertices.reserve(std::min<std::size_t>(static_cast<std::size_t>(vertexCount), bytes.size() / 6));
    soup.faceStarts.reserve(std::min<std::size_t>(static_cast<std::size_t>(faceCount), bytes.size() / 8));
    soup.corners.reserve(std::min<std::size_t>(static_cast<std::size_t>(faceCount), bytes.size() / 8) * 3);

    for (std::int64_t vertex = 0; vertex < vertexCount; ++vertex) {
        if (!TextScanning::nextLine(cursor) || !toContentLine(cursor))
            return truncation("vertices", static_cast<std::uint64_t>(vertex), static_cast<std::uint64_t>(vertexCount));
        Point point;
        if (!TextScanning::parseDouble(offToken(cursor), point.x) || !TextScanning::parseDouble(offToken(cursor), point.y) ||
            !TextScanning::parseDouble(offToken(cursor), point.z))
            return atLine(cursor) + "expected three coordinates of vertex " + std::to_string(vertex);
        soup.vertices.push_back(point);
    }
    for (std::int64_t face = 0; face < faceCount; ++face) {
        if (!TextScanning::nextLine(cursor) || !toContentLine(cursor))
            return truncation("faces", static_cast<std::uint64_t>(face), static_cast<std::uint64_t>(faceCount));
        std::int64_t cornerCount = 0;
        if (!TextScanning::parseInteger(offToken(cursor), cornerCount) || cornerCount < 1)
            return atLine(cursor) + "expected the corner count of face " + std::to_string(face);
        soup.faceStarts.push_back(soup.corners.size());
        for (std::int64_t corner = 0; corner < cornerCount; ++corner) {
            std::int64_t index = 0;
            if (!TextScanning::parseInteger(offToken(cursor), index))
                return atLine(cursor) + "face " + std::to_string(face) + " declares " + std::to_string(cornerCount) +
                       " corners but lists " + std::to_string(corner);
            if (index < 0 || index > 0xFFFFFFFFll)
                return atLine(cursor) + "face " + std::to_string(face) + " has corner " + std::to_string(index) +
                       ", which is not a 32-bit vertex index";
            soup.corners.push_back(static_cast<std::uint32_t>(index));
        }
    }
    return {};
}

} // namespace ZedirOruveved::MeshFormatReaders
