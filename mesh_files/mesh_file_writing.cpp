/*
 * Turns a PrintMesh into mesh-file bytes, either gathered into a QByteArray or streamed to a file
 * through writeFileAtomically. 3MF goes whole through threeMfBytes, which reports its own problem.
 * Every other format is first checked for corner indices past the vertex list and then produced by
 * writeMeshPieces, which picks the format's writer and hands each piece to a sink. writeMeshFile
 * takes the format from the path's extension and refuses an unknown one.
 */
#include "mesh_file_writing.h"

#include "atomic_file_writing.h"
#include "mesh_format_writers.h"
#include "stl_writing.h"
#include "three_mf_writing.h"

namespace ZedirOruveved {
namespace {

// True when every triangle corner names an existing vertex, and so for a mesh with no triangles.
// With 3 vertices, a corner of 3 fails. The text and STL writers require this, so it is checked
// before any byte is produced.
bool cornersWithinVertices(const PrintMesh& mesh)
{
    for (const Triangle& t : mesh.triangles) {
        for (const std::uint32_t corner : t) {
            if (corner >= mesh.vertices.size())
                return false;
        }
    }
    return true;
}

// Hands the file's bytes for `mesh` in `format` (any but 3MF) to `put`, in order; false
// as soon as `put` refuses them.
bool writeMeshPieces(const PrintMesh& mesh, MeshFileFormat format, const MeshFileWriting& writing,
                     const PieceWriter::Sink& put)
{
    switch (format) {
    case MeshFileFormat::Stl:
        // writing.text chooses ASCII STL; binary STL comes from stl_writing.h.
        return writing.text ? MeshFormatWriters::writeAsciiStl(mesh, put) : writeBinaryStl(mesh, put);
    case MeshFileFormat::Obj:
        return MeshFormatWriters::writeObj(mesh, put);
    case MeshFileFormat::Off:
        return MeshFormatWriters::writeOff(mesh, put);
    case MeshFileFormat::Ply:
        return MeshFormatWriters::writePly(mesh, writing.text, put);
    case MeshFileFormat::ThreeMf:
        // 3MF cannot be written piece by piece. Both callers send it to threeMfBytes before
        // reaching here, so this case only yields false.
        break;
    }
    return false;
}

} // namespace

QByteArray meshFileBytes(const PrintMesh& mesh, MeshFileFormat format, const MeshFileWriting& writing,
                         std::string& problem)
{
    if (format == MeshFileFormat::ThreeMf)
        return threeMfBytes(mesh, writing.unit, problem);
    if (!cornersWithinVertices(mesh)) {
        problem = "mesh has a corner index past its vertices";
        return {};
    }
    QByteArray bytes;
    // This sink never refuses, so the writer's result carries nothing and is ignored.
    writeMeshPieces(mesh, format, writing, [&bytes](std::string_view piece) {
        bytes.append(piece.data(), static_cast<qsizetype>(piece.size()));
        return true;
    });
    return bytes;
}

std::string writeThreeMfObjects(const QString& path, const std::vector<const PrintMesh*>& objects, LengthUnit unit)
{
    std::string problem;
    const QByteArray bytes = threeMfBytes(objects, unit, problem);
    // threeMfBytes reports failure only through problem, so the problem is checked rather than the
    // bytes.
    if (!problem.empty())
        return problem;
    return writeFileAtomically(path, bytes);
}

std::string writeMeshFile(const QString& path, const PrintMesh& mesh, const MeshFileWriting& writing)
{
    const std::optional<MeshFileFormat> format = meshFileFormatFromPath(path);
    if (!format)
        return unknownMeshFormatProblem;
    if (*format == MeshFileFormat::ThreeMf) {
        std::string problem;
        const QByteArray bytes = threeMfBytes(mesh, writing.unit, problem);
        if (!problem.empty())
            return problem;
        return writeFileAtomically(path, bytes);
    }
    if (!cornersWithinVertices(mesh))
        return "mesh has a corner index past its vertices";
    // The other formats go to their file a piece at a time, never held whole.
    return writeFileAtomically(path, [&](QIODevice& file) {
        return writeMeshPieces(mesh, *format, writing, [&file](std::string_view bytes) {
            // A short write counts as a refusal and stops the format writer at once.
            return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
        });
    });
}

} // namespace ZedirOruveved
