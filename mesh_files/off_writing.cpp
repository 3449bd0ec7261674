/*
 * Writes OFF text: a header with the vertex, face and edge counts, the vertices, then each
 * triangle as "3 a b c" with zero-based corners. Each record is formatted into room reserved in
 * the PieceWriter and committed, and writing stops as soon as a commit fails.
 */
#include "mesh_format_writers.h"

namespace ZedirOruveved::MeshFormatWriters {

bool writeOff(const PrintMesh& mesh, const PieceWriter::Sink& put)
{
    PieceWriter writer(put);
    char* at = PutText::text(writer.room(8 + 3 * PutText::longestCount), "OFF\n");
    // The edge count is always written as 0. A cube of 8 vertices and 12 triangles starts with
    // "OFF\n8 12 0\n".
    at = PutText::numbers(at, std::uint64_t{mesh.vertices.size()}, std::uint64_t{mesh.triangles.size()},
                          std::uint64_t{0});
    writer.commit(PutText::character(at, '\n'));
    for (const Point& point : mesh.vertices) {
        // A vertex line is only its three coordinates; the 3 bytes cover the two spaces and the
        // newline.
        at = PutText::numbers(writer.room(3 + 3 * PutText::longestDouble), point.x, point.y, point.z);
        writer.commit(PutText::character(at, '\n'));
        if (writer.failed())
            return false;
    }
    for (const Triangle& corners : mesh.triangles) {
        at = PutText::text(writer.room(5 + 3 * PutText::longestIndex), "3 ");
        // OFF counts corners from 0, so they are written as stored.
        at = PutText::numbers(at, std::uint64_t{corners[0]}, std::uint64_t{corners[1]}, std::uint64_t{corners[2]});
        writer.commit(PutText::character(at, '\n'));
        if (writer.failed())
            return false;
    }
    return writer.finish();
}

} // namespace ZedirOruveved::MeshFormatWriters
