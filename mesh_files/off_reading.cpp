// OFF: a header word ("OFF", or with the prefixes ST, C and N for texture, colour and
// normal data), the vertex, face and edge counts, then the vertices (x y z, then whatever
// the prefixes add) and the faces (corner count, zero-based corners, then an optional
// colour). '#' starts a comment. After the header the body is a sequence of
// whitespace-separated numbers; how records sit on lines is up to the writer:
// - Most files give every record a line of its own. Whatever follows a record's needed
//   numbers on its line (normals, colours, texture coordinates) is then ignored, so every
//   prefix variant reads the same way.
// - A file that packs several records on a line (all numbers on one line, or wrapped at
//   some width) cannot be read line by line. It is read as one stream of tokens: a vertex
//   takes x y z and the numbers its prefixes add (ST two, C four, N three), a face its
//   corner count and corners; face colours cannot be told from the next face there, and
//   nothing may follow the last face.
// The line-by-line reading comes first; the stream is tried only when it fails, and when
// both fail the line-by-line reading's problem is the one reported.

#include "mesh_format_readers.h"
#include "text_cursor.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ZedirOruveved::MeshFormatReaders {
namespace {

std::string atLine(const TextCursor& cursor)
{
    return "line " + std::to_string(cursor.lineNumber) + ": ";
}

void skipRestOfLine(TextCursor& cursor)
{
    while (cursor.position != cursor.end && *cursor.position != '\n')
        ++cursor.position;
}

// The next token of the current line; a comment ends the line.
std::string_view offToken(TextCursor& cursor)
{
    const std::string_view token = TextScanning::nextToken(cursor);
    if (!token.empty() && token.front() == '#') {
        skipRestOfLine(cursor);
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

// Moves to the start of the next token, across line ends and comments; false at the end
// of the text.
bool toNextToken(TextCursor& cursor)
{
    for (;;) {
        TextScanning::skipBlanks(cursor);
        if (cursor.position == cursor.end)
            return false;
        if (*cursor.position == '#')
            skipRestOfLine(cursor);
        else if (*cursor.position != '\n')
            return true;
        if (!TextScanning::nextLine(cursor))
            return false;
    }
}

struct OffHeader {
    std::int64_t vertexCount = 0;
    std::int64_t faceCount = 0;
    int vertexExtras = 0; // numbers after x y z that the prefixes add to each vertex
};

// Reads the header word and the counts; the cursor stays just after the face count.
std::string readHeader(TextCursor& cursor, OffHeader& header)
{
    if (!toContentLine(cursor))
        return "holds no OFF header";
    const std::string_view word = offToken(cursor);
    const std::size_t off = word.rfind("OFF");
    if (off == std::string_view::npos || off + 3 != word.size())
        return atLine(cursor) + "does not start with an OFF header (found '" + std::string(word.substr(0, 40)) + "')";
    const std::string_view prefix = word.substr(0, off);
    if (prefix.find_first_not_of("STCN") != std::string_view::npos)
        return atLine(cursor) + "'" + std::string(word) + "' files are not supported (only 3-D OFF)";
    header.vertexExtras = (prefix.find("ST") != std::string_view::npos ? 2 : 0) +
                          (prefix.find('C') != std::string_view::npos ? 4 : 0) +
                          (prefix.find('N') != std::string_view::npos ? 3 : 0);
    // The counts follow, on the header's line or on the lines after it.
    if (!toNextToken(cursor))
        return "OFF file ends before its counts";
    const std::string_view next = offToken(cursor);
    if (next == "BINARY")
        return atLine(cursor) + "binary OFF files are not supported";
    if (!TextScanning::parseInteger(next, header.vertexCount) || !toNextToken(cursor) ||
        !TextScanning::parseInteger(offToken(cursor), header.faceCount) || header.vertexCount < 0 ||
        header.faceCount < 0)
        return atLine(cursor) + "expected the vertex and face counts";
    if (header.vertexCount > 0xFFFFFFFFll)
        return atLine(cursor) + "vertex count " + std::to_string(header.vertexCount) + " exceeds 32-bit indices";
    return {};
}

// Where the body's numbers come from: records line by line, or one stream of tokens.
struct OffBody {
    TextCursor cursor;
    bool stream = false;

    // Moves to the next record; false at the end of the text.
    bool nextRecord()
    {
        if (stream)
            return toNextToken(cursor);
        return TextScanning::nextLine(cursor) && toContentLine(cursor);
    }

    // The next number of the current record; empty where there is none.
    std::string_view token()
    {
        if (stream && !toNextToken(cursor))
            return {};
        return offToken(cursor);
    }
};

std::string truncation(const char* what, std::uint64_t read, std::uint64_t declared)
{
    return "OFF file ends after " + std::to_string(read) + " of " + std::to_string(declared) + " " + what +
           " (truncated?)";
}

std::string readVertices(OffBody& body, const OffHeader& header, PolygonSoup& soup)
{
    for (std::int64_t vertex = 0; vertex < header.vertexCount; ++vertex) {
        if (!body.nextRecord())
            return truncation("vertices", static_cast<std::uint64_t>(vertex),
                              static_cast<std::uint64_t>(header.vertexCount));
        Point point;
        if (!TextScanning::parseDouble(body.token(), point.x) || !TextScanning::parseDouble(body.token(), point.y) ||
            !TextScanning::parseDouble(body.token(), point.z))
            return atLine(body.cursor) + "expected three coordinates of vertex " + std::to_string(vertex);
        if (body.stream)
            for (int extra = 0; extra < header.vertexExtras; ++extra)
                body.token();
        soup.vertices.push_back(point);
    }
    return {};
}

std::string readFaces(OffBody& body, const OffHeader& header, PolygonSoup& soup)
{
    for (std::int64_t face = 0; face < header.faceCount; ++face) {
        if (!body.nextRecord())
            return truncation("faces", static_cast<std::uint64_t>(face), static_cast<std::uint64_t>(header.faceCount));
        std::int64_t cornerCount = 0;
        if (!TextScanning::parseInteger(body.token(), cornerCount) || cornerCount < 1)
            return atLine(body.cursor) + "expected the corner count of face " + std::to_string(face);
        soup.faceStarts.push_back(soup.corners.size());
        for (std::int64_t corner = 0; corner < cornerCount; ++corner) {
            std::int64_t index = 0;
            if (!TextScanning::parseInteger(body.token(), index))
                return atLine(body.cursor) + "face " + std::to_string(face) + " declares " +
                       std::to_string(cornerCount) + " corners but lists " + std::to_string(corner);
            if (index < 0 || index > 0xFFFFFFFFll)
                return atLine(body.cursor) + "face " + std::to_string(face) + " has corner " + std::to_string(index) +
                       ", which is not a 32-bit vertex index";
            soup.corners.push_back(static_cast<std::uint32_t>(index));
        }
    }
    return {};
}

std::string readBody(OffBody body, const OffHeader& header, std::uint64_t byteCount, PolygonSoup& soup)
{
    // A vertex takes at least six bytes and a face at least eight; a count beyond that is
    // a lie, and storage is sized by the bytes, not by the count.
    const auto plausibleVertices = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(header.vertexCount), byteCount / 6));
    const auto plausibleFaces =
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(header.faceCount), byteCount / 8));
    soup.vertices.reserve(plausibleVertices);
    soup.faceStarts.reserve(plausibleFaces);
    soup.corners.reserve(plausibleFaces * 3);
    if (body.stream)
        body.token(); // the edge count, which nothing needs
    if (std::string problem = readVertices(body, header, soup); !problem.empty())
        return problem;
    if (std::string problem = readFaces(body, header, soup); !problem.empty())
        return problem;
    // A stream that is not used up was not read as its writer meant.
    if (body.stream && toNextToken(body.cursor))
        return atLine(body.cursor) + "numbers after the last face";
    return {};
}

} // namespace

std::string readOff(PieceReader& bytes, PolygonSoup& soup)
{
    bytes.watchForNul(bytes.begin());
    TextCursor cursor(bytes);
    TextScanning::skipByteOrderMark(cursor);
    OffHeader header;
    std::string problem = bytes.sawNul() ? std::string() : readHeader(cursor, header);
    if (problem.empty() && !bytes.sawNul()) {
        // Where the body starts, to read it again as a stream of numbers.
        const std::uint64_t bodyOffset = bytes.offsetOf(cursor.position);
        const std::uint64_t bodyLine = cursor.lineNumber;
        problem = readBody(OffBody{cursor, false}, header, bytes.fileBytes(), soup);
        if (!problem.empty() && !bytes.sawNul() && bytes.rewind(bodyOffset)) {
            TextCursor again(bytes);
            again.lineNumber = bodyLine;
            PolygonSoup streamed;
            if (readBody(OffBody{again, true}, header, bytes.fileBytes(), streamed).empty() && !bytes.sawNul()) {
                soup = std::move(streamed);
                problem.clear();
            }
        }
    }
    if (problem.empty())
        bytes.readToEnd();
    if (bytes.sawNul())
        return "holds binary data; not an OFF text file";
    return problem;
}

} // namespace ZedirOruveved::MeshFormatReaders
