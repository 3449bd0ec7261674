// Feeds any bytes to the command line's mesh file readers. The first byte picks the file
// name's extension, ".stl", ".obj", ".off", ".ply" or ".3mf", and the format comes from
// that name as the command line tells it; the rest is the file. Checked:
//   - a refused file has a problem and nothing else, an accepted one no problem, and no
//     more split faces than triangles;
//   - an accepted mesh with triangles and valid indices written in the same format reads
//     back: the very same mesh for OBJ, OFF, PLY and 3MF (every double is kept; 3MF also
//     keeps its unit and is written as one build item); for STL,
//     which keeps 32-bit floats, the same triangle count, and the mesh read back a second
//     time equals the first read-back;
//   - a file of a format read a piece at a time (all but 3MF) gives, read in pieces of a
//     few bytes (the first byte's higher part picks how many), the very same soup as held
//     whole, bit for bit, and the same problem (or, for a file holding a NUL, the same
//     verdict).
#include "fuzz_check.h"
#include "mesh_file_names.h"

#include "mesh_files/mesh_file_format.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "mesh_files/mesh_format_readers.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

using namespace ZedirOruveved;

namespace {

bool writable(const PrintMesh& mesh)
{
    if (mesh.triangles.empty())
        return false;
    for (const Point& p : mesh.vertices) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    for (const Triangle& t : mesh.triangles) {
        for (const std::uint32_t corner : t) {
            if (corner >= mesh.vertices.size())
                return false;
        }
    }
    return true;
}

// Writes `mesh` in `format` (binary where the format has both; 3MF in `unit`) and reads it back.
PrintMesh writtenAndRead(const PrintMesh& mesh, MeshFileFormat format, std::optional<LengthUnit> unit = std::nullopt)
{
    std::string problem;
    const QByteArray bytes =
        meshFileBytes(mesh, format, MeshFileWriting{false, unit.value_or(LengthUnit::Millimeter)}, problem);
    FUZZ_CHECK(problem.empty() && !bytes.isEmpty());
    const MeshFileReading again =
        readMeshBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), format);
    FUZZ_CHECK(again.read && again.problem.empty() && again.splitFaces == 0);
    FUZZ_CHECK(again.unit == unit);
    FUZZ_CHECK(format != MeshFileFormat::ThreeMf || again.buildItems == 1);
    return again.mesh;
}

bool sameBits(const PolygonSoup& a, const PolygonSoup& b)
{
    return a.vertices.size() == b.vertices.size() &&
           (a.vertices.empty() ||
            std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Point)) == 0) &&
           a.corners == b.corners && a.faceStarts == b.faceStarts;
}

// The soup of `bytes` held whole and read in pieces of `pieceBytes` from a source that
// hands out a few bytes less than it is asked for now and then.
void checkPieces(std::string_view bytes, MeshFileFormat format, std::size_t pieceBytes)
{
    PolygonSoup whole;
    PieceReader held(bytes);
    const std::string wholeProblem = MeshFormatReaders::readSoup(held, format, whole);

    std::uint64_t offset = 0;
    ByteSource source;
    source.size = bytes.size();
    source.read = [&](char* room, std::size_t size, std::string&) {
        const std::size_t wanted = size > 3 && offset % 5 == 1 ? size - 3 : size;
        const std::size_t got = std::min<std::uint64_t>(wanted, bytes.size() - offset);
        std::memcpy(room, bytes.data() + offset, got);
        offset += got;
        return got;
    };
    source.seek = [&](std::uint64_t to) {
        offset = to;
        return to <= bytes.size();
    };
    PieceReader pieces(std::move(source), pieceBytes);
    PolygonSoup pieced;
    const std::string piecedProblem = MeshFormatReaders::readSoup(pieces, format, pieced);
    if (bytes.find('\0') != std::string_view::npos) {
        FUZZ_CHECK(wholeProblem.empty() == piecedProblem.empty());
    } else {
        FUZZ_CHECK(wholeProblem == piecedProblem);
    }
    if (wholeProblem.empty() && piecedProblem.empty())
        FUZZ_CHECK(sameBits(whole, pieced));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString name = QString::fromLatin1(FuzzMeshFiles::fileNames[data[0] % FuzzMeshFiles::fileNameCount]);
    const std::optional<MeshFileFormat> format = meshFileFormatFromPath(name);
    FUZZ_CHECK(format.has_value());
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const MeshFileReading reading = readMeshBytes(bytes, *format);
    if (*format != MeshFileFormat::ThreeMf && !bytes.empty())
        checkPieces(bytes, *format, 1 + data[0] / FuzzMeshFiles::fileNameCount % 64);
    if (!reading.read) {
        FUZZ_CHECK(!reading.problem.empty());
        FUZZ_CHECK(reading.mesh.vertices.empty() && reading.mesh.triangles.empty() && reading.splitFaces == 0);
        return 0;
    }
    FUZZ_CHECK(reading.problem.empty());
    FUZZ_CHECK(reading.splitFaces <= reading.mesh.triangles.size());
    if (!writable(reading.mesh))
        return 0;

    FUZZ_CHECK(reading.unit.has_value() == (*format == MeshFileFormat::ThreeMf));
    const PrintMesh readBack = writtenAndRead(reading.mesh, *format, reading.unit);
    if (*format != MeshFileFormat::Stl) {
        FUZZ_CHECK(readBack == reading.mesh);
        return 0;
    }
    FUZZ_CHECK(readBack.triangles.size() == reading.mesh.triangles.size());
    if (writable(readBack))
        FUZZ_CHECK(writtenAndRead(readBack, *format) == readBack);
    return 0;
}
