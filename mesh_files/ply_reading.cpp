// PLY: a text header ("ply", "format ascii|binary_little_endian|binary_big_endian 1.0",
// "element NAME COUNT" each followed by its "property TYPE NAME" and "property list
// COUNTTYPE VALUETYPE NAME" lines, "end_header"), then the elements in header order.
// The vertex element gives x, y and z; the face element its list "vertex_indices" (or
// "vertex_index"). Every other element and property is read past and dropped.

#include "mesh_format_readers.h"
#include "text_cursor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ZedirOruveved::MeshFormatReaders {
namespace {

// The eight scalar types a header may name; plyType accepts two spellings of each.
enum class PlyType { Int8, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64 };
enum class PlyEncoding { Ascii, BinaryLittleEndian, BinaryBigEndian };

// countType matters only when isList; valueType is the scalar's own type, or the type of each list
// entry.
struct PlyProperty {
    std::string name;
    bool isList = false;
    PlyType countType = PlyType::Uint8; // lists only
    PlyType valueType = PlyType::Float32;
};

// count is the header's claim and is not yet backed by the file's size; reserveFor and readList
// keep it from sizing storage on its own.
struct PlyElement {
    std::string name;
    std::uint64_t count = 0;
    std::vector<PlyProperty> properties;
};

// Any other name, including an empty token, gives nullopt, and readHeader turns that into a header
// problem.
std::optional<PlyType> plyType(std::string_view name)
{
    if (name == "char" || name == "int8")
        return PlyType::Int8;
    if (name == "uchar" || name == "uint8")
        return PlyType::Uint8;
    if (name == "short" || name == "int16")
        return PlyType::Int16;
    if (name == "ushort" || name == "uint16")
        return PlyType::Uint16;
    if (name == "int" || name == "int32")
        return PlyType::Int32;
    if (name == "uint" || name == "uint32")
        return PlyType::Uint32;
    if (name == "float" || name == "float32")
        return PlyType::Float32;
    if (name == "double" || name == "float64")
        return PlyType::Float64;
    return std::nullopt;
}

std::size_t byteSize(PlyType type)
{
    switch (type) {
    case PlyType::Int8:
    case PlyType::Uint8:
        return 1;
    case PlyType::Int16:
    case PlyType::Uint16:
        return 2;
    case PlyType::Int32:
    case PlyType::Uint32:
    case PlyType::Float32:
        return 4;
    case PlyType::Float64:
        return 8;
    }
    // Reached only by a value outside the enum.
    return 8;
}

// One binary value at `at`, in this machine's byte order unless `swap`.
double decodeBinary(const char* at, PlyType type, bool swap)
{
    // Eight bytes hold the largest type. Only byteSize bytes are copied from `at`, so the caller
    // must hold that many: read ensures them, and readFixedItems ensures whole items.
    unsigned char raw[8];
    const std::size_t size = byteSize(type);
    std::memcpy(raw, at, size);
    // The bytes are reversed before they become a typed value. For example, big-endian int16 bytes
    // 0x01 0x02 on a little-endian machine become raw 0x02 0x01, which reads as 0x0102 = 258.
    if (swap)
        std::reverse(raw, raw + size);
    switch (type) {
    case PlyType::Int8:
        return static_cast<std::int8_t>(raw[0]);
    case PlyType::Uint8:
        return raw[0];
    case PlyType::Int16: {
        std::int16_t v;
        std::memcpy(&v, raw, 2);
        return v;
    }
    case PlyType::Uint16: {
        std::uint16_t v;
        std::memcpy(&v, raw, 2);
        return v;
    }
    case PlyType::Int32: {
        std::int32_t v;
        std::memcpy(&v, raw, 4);
        return v;
    }
    case PlyType::Uint32: {
        std::uint32_t v;
        std::memcpy(&v, raw, 4);
        return v;
    }
    case PlyType::Float32: {
        float v;
        std::memcpy(&v, raw, 4);
        return v;
    }
    case PlyType::Float64: {
        double v;
        std::memcpy(&v, raw, 8);
        return v;
    }
    }
    return 0.0;
}

// Reads values of the body one after the other, in either encoding: text values from the
// cursor, binary ones from `at`, a piece at a time.
struct PlyBody {
    // Only one position moves: cursor for an ASCII body, at for a binary one.
    PieceReader& bytes;
    PlyEncoding encoding = PlyEncoding::Ascii;
    TextCursor cursor;
    const char* at = nullptr;
    bool swap = false; // binary values in the other byte order than this machine's

    // The bytes of the file still to read.
    std::uint64_t remaining() const
    {
        // Counts from whichever position the encoding uses, so the result is the number of bytes
        // left after the current value.
        return bytes.fileBytes() - bytes.offsetOf(encoding == PlyEncoding::Ascii ? cursor.position : at);
    }

    // In ASCII the type is ignored and every value parses as a double. Values may run on across
    // line ends, so items need not match lines.
    bool read(PlyType type, double& value)
    {
        if (encoding == PlyEncoding::Ascii) {
            std::string_view token;
            while (token.empty()) {
                if (TextScanning::atLineEnd(cursor) && !TextScanning::nextLine(cursor))
                    return false;
                token = TextScanning::nextToken(cursor);
            }
            return TextScanning::parseDouble(token, value);
        }
        const std::size_t size = byteSize(type);
        // ensure may move the held bytes and updates at. A false return (file end, NUL or read
        // problem) becomes a truncation message in the caller.
        if (!bytes.ensure(at, size))
            return false;
        value = decodeBinary(at, type, swap);
        at += size;
        return true;
    }
};

// Fills encoding and elements from the header's lines and returns an empty string, or else the
// first problem, prefixed with its header line number.
std::string readHeader(TextCursor& cursor, PlyEncoding& encoding, std::vector<PlyElement>& elements)
{
    // A header without a format line is rejected even though encoding starts as Ascii.
    bool sawFormat = false;
    for (;;) {
        if (!TextScanning::nextLine(cursor))
            return "PLY header ends without 'end_header' (truncated?)";
        const std::string line = "header line " + std::to_string(cursor.lineNumber) + ": ";
        const std::string_view keyword = TextScanning::nextToken(cursor);
        if (keyword == "end_header")
            break;
        // Blank lines, comment lines and obj_info lines are skipped along with the rest of their
        // text.
        if (keyword.empty() || keyword == "comment" || keyword == "obj_info")
            continue;
        if (keyword == "format") {
            const std::string_view name = TextScanning::nextToken(cursor);
            // The version token after the format name is neither read nor checked.
            if (name == "ascii")
                encoding = PlyEncoding::Ascii;
            else if (name == "binary_little_endian")
                encoding = PlyEncoding::BinaryLittleEndian;
            else if (name == "binary_big_endian")
                encoding = PlyEncoding::BinaryBigEndian;
            else
                return line + "unknown PLY format '" + std::string(name.substr(0, 40)) + "'";
            sawFormat = true;
        } else if (keyword == "element") {
            PlyElement element;
            element.name = std::string(TextScanning::nextToken(cursor));
            // The count is read as a signed 64-bit integer and a negative one is rejected.
            std::int64_t count = 0;
            if (element.name.empty() || !TextScanning::nextInteger(cursor, count) || count < 0)
                return line + "expected an element name and count";
            element.count = static_cast<std::uint64_t>(count);
            elements.push_back(std::move(element));
        } else if (keyword == "property") {
            if (elements.empty())
                return line + "property before any element";
            PlyProperty property;
            const std::string_view type = TextScanning::nextToken(cursor);
            // For example, "property list uchar int vertex_indices" gives countType Uint8 and
            // valueType Int32.
            if (type == "list") {
                const auto countType = plyType(TextScanning::nextToken(cursor));
                const auto valueType = plyType(TextScanning::nextToken(cursor));
                if (!countType || !valueType)
                    return line + "unknown type in a list property";
                property.isList = true;
                property.countType = *countType;
                property.valueType = *valueType;
            } else {
                const auto valueType = plyType(type);
                if (!valueType)
                    return line + "unknown property type '" + std::string(type.substr(0, 40)) + "'";
                property.valueType = *valueType;
            }
            property.name = std::string(TextScanning::nextToken(cursor));
            if (property.name.empty())
                return line + "property without a name";
            // A property belongs to the element declared most recently before it.
            elements.back().properties.push_back(std::move(property));
        } else {
            return line + "unknown PLY header keyword '" + std::string(keyword.substr(0, 40)) + "'";
        }
    }
    if (!sawFormat)
        return "PLY header has no 'format' line";
    return {};
}

// item is zero-based, for example "PLY data ends in face 7 of 12 (truncated?)".
std::string truncated(const PlyElement& element, std::uint64_t item)
{
    return "PLY data ends in " + element.name + " " + std::to_string(item) + " of " + std::to_string(element.count) +
           " (truncated?)";
}

// What the reader takes from an element: x, y and z from the first vertex element, the
// corner list from the first face element; everything else is read past.
struct ElementRole {
    bool isVertex = false;
    bool isFace = false;
    // Positions index element.properties. An empty optional never compares equal to an index, so
    // an element without a role stores nothing.
    std::optional<std::size_t> x, y, z, cornerList; // property positions
};

ElementRole elementRole(const PlyElement& element, bool sawVertices, bool sawFaces)
{
    ElementRole role;
    // Only the first element of each kind takes a role; later ones with the same names are read
    // past.
    role.isVertex = !sawVertices && (element.name == "vertex" || element.name == "vertices");
    role.isFace = !sawFaces && (element.name == "face" || element.name == "faces");
    for (std::size_t index = 0; index < element.properties.size(); ++index) {
        const PlyProperty& property = element.properties[index];
        // x, y and z must be scalars; a list named x leaves role.x empty. When a name repeats, the
        // last property with it wins.
        if (role.isVertex && !property.isList) {
            if (property.name == "x")
                role.x = index;
            else if (property.name == "y")
                role.y = index;
            else if (property.name == "z")
                role.z = index;
        }
        if (role.isFace && property.isList && (property.name == "vertex_indices" || property.name == "vertex_index"))
            role.cornerList = index;
    }
    return role;
}

std::string roleProblem(const PlyElement& element, const ElementRole& role)
{
    if (role.isVertex && (!role.x || !role.y || !role.z))
        return "PLY vertex element lacks x, y or z";
    if (role.isFace && !role.cornerList)
        return "PLY face element lacks a 'vertex_indices' list";
    // Corner indices are 32-bit, so more vertices than 0xFFFFFFFF could not all be addressed.
    if (role.isVertex && element.count > 0xFFFFFFFFull)
        return "PLY vertex count " + std::to_string(element.count) + " exceeds 32-bit indices";
    return {};
}

// Storage for the element's items, sized by what the remaining bytes can hold and never
// by the count alone: an item takes at least its scalars' and list lengths' bytes in
// binary, two characters per value in text.
void reserveFor(const PlyElement& element, const ElementRole& role, const PlyBody& body, PolygonSoup& soup)
{
    if (!role.isVertex && !role.isFace)
        return;
    // A list counts only its length field, since it may hold no entries. In text every value takes
    // at least one character and a separator.
    std::size_t itemBytes = 0;
    for (const PlyProperty& property : element.properties)
        itemBytes += body.encoding == PlyEncoding::Ascii
                         ? 2
                         : byteSize(property.isList ? property.countType : property.valueType);
    const auto plausible = static_cast<std::size_t>(
        std::min<std::uint64_t>(element.count, body.remaining() / std::max<std::size_t>(itemBytes, 1)));
    if (role.isVertex)
        soup.vertices.reserve(plausible);
    if (role.isFace) {
        soup.faceStarts.reserve(plausible);
        // Three corners per face is only a first guess; longer faces grow the vector.
        soup.corners.reserve(plausible * 3);
    }
}

// One list property of an item; the face's corners when it is the corner list.
std::string readList(PlyBody& body, const PlyElement& element, std::uint64_t item, const PlyProperty& property,
                     bool corners, PolygonSoup& soup)
{
    double count = 0.0;
    if (!body.read(property.countType, count))
        return truncated(element, item);
    // The length arrives as a double, so it must be a whole number from 0 to 0xFFFFFFFF. NaN fails
    // the first test, and -1 or 2.5 are rejected.
    if (!(count >= 0.0) || count != std::floor(count) || count > 0xFFFFFFFFp0)
        return element.name + " " + std::to_string(item) + ": bad list length";
    const auto length = static_cast<std::uint64_t>(count);
    // A binary list longer than the bytes left is a lie told before any storage grows.
    if (body.encoding != PlyEncoding::Ascii && length * byteSize(property.valueType) > body.remaining())
        return truncated(element, item);
    // Only the corner list must be non-empty; other lists may have length 0.
    if (corners && length == 0)
        return "face " + std::to_string(item) + " has no corners";
    for (std::uint64_t entry = 0; entry < length; ++entry) {
        double value = 0.0;
        if (!body.read(property.valueType, value))
            return truncated(element, item);
        // Entries of lists other than the corner list are still read, so that the position moves
        // past them.
        if (!corners)
            continue;
        // Corners are not checked against the vertex count here; a negative index or 1.5 is
        // rejected.
        if (!(value >= 0.0) || value != std::floor(value) || value > 0xFFFFFFFFp0)
            return "face " + std::to_string(item) + " has a corner that is not a 32-bit vertex index";
        soup.corners.push_back(static_cast<std::uint32_t>(value));
    }
    return {};
}

// Every item of a binary element of scalar properties only, all of one size: decoded in
// place, as many at a time as the held bytes hold whole.
std::string readFixedItems(PlyBody& body, const PlyElement& element, const ElementRole& role, PolygonSoup& soup)
{
    // offsets are byte positions of x, y and z within one item. For an element without the vertex
    // role they stay 0 and the items are only stepped over.
    std::size_t itemBytes = 0;
    std::array<std::size_t, 3> offsets{};
    std::array<PlyType, 3> types{};
    for (std::size_t index = 0; index < element.properties.size(); ++index) {
        const PlyProperty& property = element.properties[index];
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (role.isVertex && index == (axis == 0 ? role.x : axis == 1 ? role.y : role.z)) {
                offsets[axis] = itemBytes;
                types[axis] = property.valueType;
            }
        }
        itemBytes += byteSize(property.valueType);
    }
    for (std::uint64_t item = 0; item < element.count;) {
        // An element without properties has nothing to read; returning here avoids dividing by
        // zero below.
        if (itemBytes == 0)
            return {};
        if (!body.bytes.ensure(body.at, itemBytes))
            return truncated(element, item);
        // For example, 12-byte items with 1000 bytes held give 83 items. The 4 bytes left over
        // stay held for the next ensure.
        const std::uint64_t held = static_cast<std::uint64_t>(body.bytes.end() - body.at) / itemBytes;
        // Stops at the element's count, so the next element's bytes are not taken.
        const std::uint64_t items = std::min(held, element.count - item);
        if (role.isVertex) {
            for (std::uint64_t k = 0; k < items; ++k) {
                const char* at = body.at + k * itemBytes;
                soup.vertices.push_back({decodeBinary(at + offsets[0], types[0], body.swap),
                                         decodeBinary(at + offsets[1], types[1], body.swap),
                                         decodeBinary(at + offsets[2], types[2], body.swap)});
            }
        }
        body.at += items * itemBytes;
        item += items;
    }
    return {};
}

// Every item of one element, in file order.
std::string readElement(PlyBody& body, const PlyElement& element, const ElementRole& role, PolygonSoup& soup)
{
    // The fast path takes only binary elements that have no list property, since those are the
    // only ones whose items all have one size.
    if (body.encoding != PlyEncoding::Ascii &&
        std::none_of(element.properties.begin(), element.properties.end(),
                     [](const PlyProperty& property) { return property.isList; }))
        return readFixedItems(body, element, role, soup);
    for (std::uint64_t item = 0; item < element.count; ++item) {
        Point point;
        // Pushed before the list is read, so it marks where this face's corners begin.
        if (role.isFace)
            soup.faceStarts.push_back(soup.corners.size());
        for (std::size_t index = 0; index < element.properties.size(); ++index) {
            const PlyProperty& property = element.properties[index];
            if (property.isList) {
                // Only the corner list's entries go into the soup; any other list is read past.
                if (std::string problem = readList(body, element, item, property, index == role.cornerList, soup);
                    !problem.empty())
                    return problem;
                continue;
            }
            double value = 0.0;
            if (!body.read(property.valueType, value))
                return truncated(element, item);
            if (index == role.x)
                point.x = value;
            else if (index == role.y)
                point.y = value;
            else if (index == role.z)
                point.z = value;
        }
        // Only the vertex element adds points; the values of other scalar properties are dropped.
        if (role.isVertex)
            soup.vertices.push_back(point);
    }
    return {};
}

} // namespace

std::string readPly(PieceReader& bytes, PolygonSoup& soup)
{
    TextCursor cursor(bytes);
    // Skips a byte order mark before the magic word.
    TextScanning::skipByteOrderMark(cursor);
    const std::string_view magic = TextScanning::nextToken(cursor);
    // "ply" must stand alone on its line.
    if (magic != "ply" || !TextScanning::atLineEnd(cursor))
        return "does not start with 'ply'; not a PLY file";
    PlyEncoding encoding = PlyEncoding::Ascii;
    std::vector<PlyElement> elements;
    if (std::string problem = readHeader(cursor, encoding, elements); !problem.empty())
        return problem;
    // The body starts after the line feed of "end_header"; a binary one is read from there
    // as bytes, not lines.
    TextScanning::nextLine(cursor);
    // The body holds its own copy of the cursor, so the ASCII reading starts from the line after
    // end_header.
    PlyBody body{bytes, encoding, cursor};
    body.at = cursor.position;
    // Set when the file's byte order differs from this machine's: binary_big_endian on a
    // little-endian machine gives true, and ASCII always gives false.
    body.swap = encoding != PlyEncoding::Ascii &&
                (encoding == PlyEncoding::BinaryBigEndian) != (std::endian::native == std::endian::big);
    if (encoding == PlyEncoding::Ascii) {
        // Only bytes from the body on are watched for a NUL, and one may already be found among
        // those held.
        bytes.watchForNul(body.cursor.position);
        if (bytes.sawNul())
            return "ASCII PLY body holds binary data";
    }

    // These are updated after each element, so that only the first vertex element and the first
    // face element take a role.
    bool sawVertices = false;
    bool sawFaces = false;
    std::string problem;
    for (const PlyElement& element : elements) {
        const ElementRole role = elementRole(element, sawVertices, sawFaces);
        problem = roleProblem(element, role);
        if (problem.empty()) {
            // Storage is reserved only after roleProblem passes.
            reserveFor(element, role, body, soup);
            problem = readElement(body, element, role, soup);
        }
        if (!problem.empty())
            break;
        sawVertices = sawVertices || role.isVertex;
        sawFaces = sawFaces || role.isFace;
    }
    if (problem.empty() && encoding == PlyEncoding::Ascii)
        bytes.readToEnd();
    // Checked before any other problem: a NUL ends the bytes early, so a truncation reported by
    // the elements would only be its echo.
    if (bytes.sawNul())
        return "ASCII PLY body holds binary data";
    if (!problem.empty())
        return problem;
    // A file without a face element is accepted; one without vertices is not.
    if (!sawVertices)
        return "PLY file has no vertex element";
    return {};
}

} // namespace ZedirOruveved::MeshFormatReaders
