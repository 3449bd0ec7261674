/*
 * Turns fuzz bytes into a small mesh and a mesh back into bytes. decode reads two count bytes and
 * an options byte, then one tagged coordinate per axis through Reader, then one byte per index.
 * encode writes the same layout, using putCoordinate to choose the one-byte grid form where it can
 * and eight raw bytes otherwise.
 */
#include "fuzz_mesh.h"

#include <bit>
#include <cmath>
#include <limits>

namespace ZedirOruveved::FuzzMesh {

namespace {

// Counts are read modulo these limits plus one, so a decoded mesh has 0 to 64 vertices and 0 to
// 128 triangles.
constexpr std::uint32_t maximumVertices = 64;
constexpr std::uint32_t maximumTriangles = 128;
constexpr std::uint8_t firstExtremeTag = 0xF0;
constexpr std::uint8_t rawTag = 0xF8;

const double extremes[8] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::denorm_min(),
    1e-300,
    -0.0,
};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    // Past the end this returns zero but still advances at, so a short input decodes as if it were
    // padded with zero bytes.
    std::uint8_t byte() { return at < size ? data[at++] : (++at, 0); }

    double coordinate()
    {
        const std::uint8_t tag = byte();
        if (tag < firstExtremeTag)
            return (static_cast<int>(tag) - 120) / 8.0;
        if (tag < rawTag)
            return extremes[tag - firstExtremeTag];
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return std::bit_cast<double>(bits);
    }
};

void putCoordinate(std::vector<std::uint8_t>& out, double value)
{
    const double grid = value * 8.0 + 120.0;
    // Inverts the grid form, so 1.0 gives grid 128. Off-grid values, NaN (every comparison is
    // false) and any value with the sign bit set, -0.0 included, take the raw form, which decode
    // restores bit for bit.
    if (grid >= 0.0 && grid < firstExtremeTag && grid == std::floor(grid) && !std::signbit(value)) {
        out.push_back(static_cast<std::uint8_t>(grid));
        return;
    }
    out.push_back(rawTag);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

} // namespace

Decoded decode(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    Decoded decoded;
    const std::uint32_t vertexCount = in.byte() % (maximumVertices + 1);
    const std::uint32_t triangleCount = in.byte() % (maximumTriangles + 1);
    decoded.options = in.byte();
    decoded.mesh.vertices.resize(vertexCount);
    for (Point& vertex : decoded.mesh.vertices) {
        vertex.x = in.coordinate();
        vertex.y = in.coordinate();
        vertex.z = in.coordinate();
    }
    decoded.mesh.triangles.resize(triangleCount);
    for (Triangle& triangle : decoded.mesh.triangles) {
        for (std::uint32_t& index : triangle) {
            const std::uint8_t value = in.byte();
            // The zero-vertex test comes before the modulo, so there is never a division by zero.
            // With no vertices every index becomes 0, which is out of range.
            index = value == 0xFF ? 0xFFFFFFFFu : value == 0xFE || vertexCount == 0 ? vertexCount : value % vertexCount;
        }
    }
    return decoded;
}

std::vector<std::uint8_t> encode(const PrintMesh& mesh, std::uint8_t options)
{
    std::vector<std::uint8_t> out;
    // The counts are written as they are; decode's modulo gives them back unchanged only within
    // the 64 and 128 limits.
    out.push_back(static_cast<std::uint8_t>(mesh.vertices.size()));
    out.push_back(static_cast<std::uint8_t>(mesh.triangles.size()));
    out.push_back(options);
    for (const Point& vertex : mesh.vertices) {
        putCoordinate(out, vertex.x);
        putCoordinate(out, vertex.y);
        putCoordinate(out, vertex.z);
    }
    for (const Triangle& triangle : mesh.triangles)
        for (std::uint32_t index : triangle)
            out.push_back(static_cast<std::uint8_t>(index));
    return out;
}

} // namespace ZedirOruveved::FuzzMesh
