// OBJ: one statement per line; "v x y z [w]" adds a vertex, "f c1 c2 c3 ..." a face whose
// corners are "v", "v/vt", "v//vn" or "v/vt/vn", counted from 1, or from the end of the
// vertices read so far when negative. Every other statement (normals, texture
// coordinates, groups, materials, lines, points) carries nothing a solid needs and is
// skipped. '#' starts a comment.

#include "mesh_format_readers.h"
#include "text_cursor.h"

#include <string>

namespace ZedirOruveved::MeshFormatReaders {
namespace {

std::string atLine(const TextCursor& cursor)
{
    return "line " + std::to_string(cursor.lineNumber) + ": ";
}

// Storage reserved by the file's size, so that a usual file never moves what it has read:
// a vertex statement as writers write it takes some 40 bytes or more, a face some 20.
// A file of shorter statements grows the storage as it goes; only what is read is ever
// written to.
constexpr std::uint64_t bytesPerVertexReserved = 40;
constexpr std::uint64_t bytesPerFaceReserved = 20;

std::string readStatements(TextCursor& cursor, std::uint64_t fileBytes, PolygonSoup& soup)
{
    soup.vertices.reserve(static_cast<std::size_t>(fileBytes / bytesPerVertexReserved));
    soup.faceStarts.reserve(static_cast<std::size_t>(fileBytes / bytesPerFaceReserved));
    soup.corners.reserve(3 * static_cast<std::size_t>(fileBytes / bytesPerFaceReserved));
    bool sawStatement = false;
    do {
        const std::string_view keyword = TextScanning::nextToken(cursor);
        if (keyword.empty() || keyword.front() == '#')
            continue;
        if (keyword == "v") {
            Point point;
            if (!TextScanning::nextDouble(cursor, point.x) || !TextScanning::nextDouble(cursor, point.y) ||
                !TextScanning::nextDouble(cursor, point.z))
                return atLine(cursor) + "expected three vertex coordinates";
            if (soup.vertices.size() == 0xFFFFFFFFull)
                return atLine(cursor) + "more vertices than 32-bit indices can name";
            soup.vertices.push_back(point);
            sawStatement = true;
        } else if (keyword == "f") {
            soup.faceStarts.push_back(soup.corners.size());
            std::uint64_t cornerCount = 0;
            for (std::string_view corner = TextScanning::nextToken(cursor); !corner.empty() && corner.front() != '#';
                 corner = TextScanning::nextToken(cursor)) {
                std::int64_t index = 0;
                if (!TextScanning::parseInteger(corner.substr(0, corner.find('/')), index))
                    return atLine(cursor) + "face corner '" + std::string(corner.substr(0, 40)) +
                           "' is not a vertex number";
                if (index == 0)
                    return atLine(cursor) + "face corner 0 names no vertex (OBJ counts from 1)";
                const std::int64_t zeroBased =
                    index > 0 ? index - 1 : static_cast<std::int64_t>(soup.vertices.size()) + index;
                if (zeroBased < 0)
                    return atLine(cursor) + "face corner " + std::to_string(index) + " points before the first vertex";
                if (zeroBased > 0xFFFFFFFFll)
                    return atLine(cursor) + "face corner " + std::to_string(index) + " is not a 32-bit vertex index";
                soup.corners.push_back(static_cast<std::uint32_t>(zeroBased));
                ++cornerCount;
            }
            if (cornerCount == 0)
                return atLine(cursor) + "face without corners";
            sawStatement = true;
        }
    } while (TextScanning::nextLine(cursor));
    if (!sawStatement)
        return "holds no vertex or face statements; not an OBJ file";
    return {};
}

} // namespace

std::string readObj(PieceReader& bytes, PolygonSoup& soup)
{
    bytes.watchForNul(bytes.begin());
    TextCursor cursor(bytes);
    TextScanning::skipByteOrderMark(cursor);
    const std::string problem = bytes.sawNul() ? std::string() : readStatements(cursor, bytes.fileBytes(), soup);
    if (bytes.sawNul())
        return "holds binary data; not an OBJ text file";
    return problem;
}

} // namespace ZedirOruveved::MeshFormatReaders
