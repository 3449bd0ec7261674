/*
 * Builds binary PLY files from a mesh in a small set of layouts, each choosing the byte order and
 * the scalar types of the coordinates, an extra per-vertex property, the face list count and the
 * corner indices. binaryPly writes the header as text and then every vertex and face record
 * through MeshFileBytes in that layout's byte order.
 */
#include "ply_fixtures.h"

#include "mesh_file_bytes.h"

namespace ZedirOruveved::TestPly {
namespace {

// Appends `value` as a PLY property of the named type.
void appendValue(TestBytes::MeshFileBytes& bytes, const std::string& type, double value)
{
    // Any type name not matched here, including double, is written as a 64-bit double. The casts
    // truncate, so the value must fit the named type.
    if (type == "uchar")
        bytes.u8(static_cast<std::uint8_t>(value));
    else if (type == "short")
        bytes.i16(static_cast<std::int16_t>(value));
    else if (type == "ushort")
        bytes.u16(static_cast<std::uint16_t>(value));
    else if (type == "int")
        bytes.i32(static_cast<std::int32_t>(value));
    else if (type == "uint")
        bytes.u32(static_cast<std::uint32_t>(value));
    else if (type == "float")
        bytes.f32(static_cast<float>(value));
    else
        bytes.f64(value);
}

} // namespace

const std::vector<Layout>& layouts()
{
    // The five layouts mix both byte orders with signed, unsigned and floating types, so a reader
    // is exercised on every combination listed here.
    static const std::vector<Layout> all = {
        {"big-endian floats", true, "float", "float", "uchar", "int"},
        {"big-endian doubles", true, "double", "double", "uchar", "uint"},
        {"big-endian 16-bit", true, "short", "ushort", "uchar", "ushort"},
        {"little-endian 16-bit", false, "short", "ushort", "ushort", "short"},
        {"little-endian doubles", false, "double", "short", "int", "uint"},
    };
    return all;
}

std::string binaryPly(const PrintMesh& mesh, const Layout& layout)
{
    // The encoder is given the layout's byte order, so every numeric field below follows it, while
    // header text is appended byte for byte.
    TestBytes::MeshFileBytes bytes{layout.bigEndian, {}};
    bytes.text(std::string("ply\nformat ") + (layout.bigEndian ? "binary_big_endian" : "binary_little_endian") +
               " 1.0\nelement vertex " + std::to_string(mesh.vertices.size()) + "\n");
    for (const char* axis : {"x", "y", "z"})
        bytes.text(std::string("property ") + layout.coordinate + " " + axis + "\n");
    bytes.text(std::string("property ") + layout.extra + " quality\n");
    bytes.text("element face " + std::to_string(mesh.triangles.size()) + "\n");
    bytes.text(std::string("property list ") + layout.count + " " + layout.index + " vertex_indices\nend_header\n");
    for (const Point& p : mesh.vertices) {
        for (const double coordinate : {p.x, p.y, p.z})
            appendValue(bytes, layout.coordinate, coordinate);
        // Every vertex carries the value 7.0 in the extra quality property, written in that
        // property's type after its three coordinates.
        appendValue(bytes, layout.extra, 7.0);
    }
    for (const Triangle& t : mesh.triangles) {
        appendValue(bytes, layout.count, 3.0);
        // Each corner index passes through double into the index type, so the mesh's indices must
        // fit that type, up to 32767 for short.
        for (const std::uint32_t corner : t)
            appendValue(bytes, layout.index, corner);
    }
    return bytes.data;
}

} // namespace ZedirOruveved::TestPly
