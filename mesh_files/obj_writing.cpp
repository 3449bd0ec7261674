/*
 * Writes OBJ text a record at a time. Each vertex line and each face line is formatted straight
 * into room reserved in the PieceWriter and then committed, and a refusal from the sink ends the
 * writing at once.
 */
#include "mesh_format_writers.h"

namespace ZedirOruveved::MeshFormatWriters {

bool writeObj(const PrintMesh& mesh, const PieceWriter::Sink& put)
{
    PieceWriter writer(put);
    for (const Point& point : mesh.vertices) {
        // The 5 bytes cover "v ", the two spaces between the coordinates and the newline.
        char* at = PutText::text(writer.room(5 + 3 * PutText::longestDouble), "v ");
        writer.commit(PutText::character(PutText::numbers(at, point.x, point.y, point.z), '\n'));
        if (writer.failed())
            return false;
    }
    for (const Triangle& corners : mesh.triangles) {
        char* at = PutText::text(writer.room(5 + 3 * PutText::longestIndex), "f ");
        // OBJ counts corners from 1. Widening to 64 bits keeps corner 0xFFFFFFFF from wrapping to
        // 0 when 1 is added.
        at = PutText::numbers(at, std::uint64_t{corners[0]} + 1, std::uint64_t{corners[1]} + 1,
                              std::uint64_t{corners[2]} + 1);
        writer.commit(PutText::character(at, '\n'));
        if (writer.failed())
            return false;
    }
    return writer.finish();
}

} // namespace ZedirOruveved::MeshFormatWriters
