/*
 * Writes a mesh as a PLY file, either ASCII or binary little-endian, through a PieceWriter that
 * hands bytes on to `put`. The header declares a vertex element of three doubles and a face
 * element whose index list has a uchar count. Every vertex follows, then every triangle. Each item
 * asks for room for its longest form, is written straight into that room and is then committed.
 * The write stops with false as soon as the sink refuses bytes.
 */
#include "mesh_format_writers.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>

namespace ZedirOruveved::MeshFormatWriters {
namespace {

// Writes the low byte first whatever this machine's byte order: word 0x0102 with bytes 2 gives
// 0x02 then 0x01.
char* putLittleEndian(char* at, std::uint64_t word, std::size_t bytes)
{
    for (std::size_t k = 0; k < bytes; ++k)
        at[k] = static_cast<char>(word >> (8 * k));
    return at + bytes;
}

} // namespace

bool writePly(const PrintMesh& mesh, bool text, const PieceWriter::Sink& put)
{
    // int is what most readers expect for indices; only a mesh whose indices outgrow it
    // gets uint.
    const bool intIndices = mesh.vertices.size() <= std::uint64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    PieceWriter writer(put);
    writer.text(text ? "ply\nformat ascii 1.0\n" : "ply\nformat binary_little_endian 1.0\n");
    writer.text("element vertex " + std::to_string(mesh.vertices.size()) +
                "\nproperty double x\nproperty double y\nproperty double z\nelement face " +
                std::to_string(mesh.triangles.size()) + "\nproperty list uchar " + (intIndices ? "int" : "uint") +
                " vertex_indices\nend_header\n");
    // Three doubles, two blanks and a line feed: 3 + 72 = 75 characters. The binary form's 24
    // bytes fit in that too.
    constexpr std::size_t vertexText = 3 + 3 * PutText::longestDouble;
    // The "3 " prefix, three indices, two blanks and a line feed: 5 + 30 = 35 characters. The
    // binary form needs 13 bytes.
    constexpr std::size_t triangleText = 5 + 3 * PutText::longestIndex;
    for (const Point& point : mesh.vertices) {
        char* at = writer.room(vertexText);
        if (text) {
            at = PutText::character(PutText::numbers(at, point.x, point.y, point.z), '\n');
        } else {
            // bit_cast keeps the double's exact bit pattern, so the binary file reads back the
            // same value.
            at = putLittleEndian(at, std::bit_cast<std::uint64_t>(point.x), 8);
            at = putLittleEndian(at, std::bit_cast<std::uint64_t>(point.y), 8);
            at = putLittleEndian(at, std::bit_cast<std::uint64_t>(point.z), 8);
        }
        writer.commit(at);
        // failed() turns true once a flush inside room() was refused; stopping here skips writing
        // the rest.
        if (writer.failed())
            return false;
    }
    for (const Triangle& corners : mesh.triangles) {
        char* at = writer.room(triangleText);
        if (text) {
            at = PutText::text(at, "3 ");
            at = PutText::numbers(at, std::uint64_t{corners[0]}, std::uint64_t{corners[1]}, std::uint64_t{corners[2]});
            at = PutText::character(at, '\n');
        } else {
            // The list length 3, written as the single uchar byte the header declares.
            at = PutText::character(at, '\3');
            for (const std::uint32_t corner : corners)
                at = putLittleEndian(at, corner, 4);
        }
        writer.commit(at);
        if (writer.failed())
            return false;
    }
    // Hands on the last, partly filled piece.
    return writer.finish();
}

} // namespace ZedirOruveved::MeshFormatWriters
