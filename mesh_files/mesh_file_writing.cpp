#include "mesh_file_writing.h"

#include "atomic_file_writing.h"
#include "stl_writing.h"
#include "three_mf_writing.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/OBJ.h>
#include <CGAL/IO/OFF.h>
#include <CGAL/IO/PLY.h>
#include <CGAL/IO/STL.h>

#include <array>
#include <sstream>
#include <vector>

namespace ZedirOruveved {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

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
    if (format == MeshFileFormat::Stl && !writing.text)
        return binaryStlBytes(mesh);
    std::vector<Kernel::Point_3> points;
    points.reserve(mesh.vertices.size());
    for (const Point& p : mesh.vertices)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::array<std::size_t, 3>> triangles;
    triangles.reserve(mesh.triangles.size());
    for (const Triangle& t : mesh.triangles)
        triangles.push_back({t[0], t[1], t[2]});

    std::ostringstream stream(std::ios::out | std::ios::binary);
    const auto precise = CGAL::parameters::stream_precision(17);
    bool written = false;
    switch (format) {
    case MeshFileFormat::Stl:
        CGAL::IO::set_mode(stream, writing.text ? CGAL::IO::ASCII : CGAL::IO::BINARY);
        written = CGAL::IO::write_STL(stream, points, triangles, precise);
        break;
    case MeshFileFormat::Obj:
        written = CGAL::IO::write_OBJ(stream, points, triangles, precise);
        break;
    case MeshFileFormat::Off:
        written = CGAL::IO::write_OFF(stream, points, triangles, precise);
        break;
    case MeshFileFormat::Ply:
        CGAL::IO::set_mode(stream, writing.text ? CGAL::IO::ASCII : CGAL::IO::BINARY);
        written = CGAL::IO::write_PLY(stream, points, triangles, precise);
        break;
    case MeshFileFormat::ThreeMf:
        break;
    }
    if (!written) {
        problem = "cannot encode the mesh";
        return {};
    }
    const std::string bytes = std::move(stream).str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string writeThreeMfObjects(const QString& path, const std::vector<const PrintMesh*>& objects, LengthUnit unit)
{
    std::string problem;
    const QByteArray bytes = threeMfBytes(objects, unit, problem);
    if (!problem.empty())
        return problem;
    return writeFileAtomically(path, bytes);
}

std::string writeMeshFile(const QString& path, const PrintMesh& mesh, const MeshFileWriting& writing)
{
    const std::optional<MeshFileFormat> format = meshFileFormatFromPath(path);
    if (!format)
        return unknownMeshFormatProblem;
    // A binary STL goes to its file a piece at a time, never held whole.
    if (*format == MeshFileFormat::Stl && !writing.text && cornersWithinVertices(mesh)) {
        return writeFileAtomically(path, [&mesh](QIODevice& file) {
            return writeBinaryStl(mesh, [&file](std::string_view bytes) {
                return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
            });
        });
    }
    std::string problem;
    const QByteArray bytes = meshFileBytes(mesh, *format, writing, problem);
    if (!problem.empty())
        return problem;
    return writeFileAtomically(path, bytes);
}

} // namespace ZedirOruveved
