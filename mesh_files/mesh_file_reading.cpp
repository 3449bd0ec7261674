/*
 * Turns a mesh file, or bytes already in memory, into a triangle mesh and the facts reported with
 * it. readMeshFile checks the path and then takes one of three routes: a binary STL is streamed in
 * pieces straight into the mesh; a 3MF package is read whole and its build becomes the mesh; every
 * other file, an STL that is not binary among them, goes through a PieceReader into a polygon soup
 * whose faces are then triangulated. readMeshBytes takes the same routes for bytes in memory.
 * Whenever reading fails, the reading carries a problem text and a default mesh.
 */
#include "mesh_file_reading.h"

#include "binary_stl_layout.h"
#include "face_triangulation.h"
#include "mesh_format_readers.h"
#include "three_mf_build.h"
#include "three_mf_package.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

namespace ZedirOruveved {
namespace {

// A 3MF package holds triangles only: its build becomes the mesh without a polygon soup.
MeshFileReading readThreeMf(std::string_view bytes, bool buildItemsApart)
{
    MeshFileReading reading;
    ThreeMfPackageReading package = readThreeMfPackage(bytes);
    if (!package.problem.empty()) {
        reading.problem = std::move(package.problem);
        return reading;
    }
    // The build is made only from a package read without a problem, and the unit comes from the
    // package's model, not from the build.
    ThreeMfBuild build = buildThreeMfMesh(package.model, buildItemsApart);
    if (!build.problem.empty()) {
        reading.problem = std::move(build.problem);
        return reading;
    }
    reading.mesh = std::move(build.mesh);
    reading.itemMeshes = std::move(build.itemMeshes);
    reading.unit = package.model.unit;
    reading.buildItems = build.items;
    reading.read = true;
    return reading;
}

// A binary STL file is read a piece at a time straight into the mesh: it is never held
// whole, and each piece is merged while it is still in the cache. None when the file is
// not a binary STL by its size and header, or when it changes while it is read (it is
// then read whole, as any other file).
std::optional<MeshFileReading> readBinaryStlFile(QFile& file)
{
    // At 50 bytes a facet, this makes one 204,800-byte buffer that is reused for every piece.
    constexpr std::size_t facetsPerPiece = 4096;
    const qint64 size = file.size();
    std::array<char, BinaryStlLayout::headerBytes> header{};
    // A file shorter than the 84-byte header, or a short read of that header, gives no value, and
    // the caller seeks back to the start to read it the other way.
    if (size < static_cast<qint64>(header.size()) ||
        file.read(header.data(), static_cast<qint64>(header.size())) != static_cast<qint64>(header.size()))
        return std::nullopt;
    const std::optional<std::uint64_t> facetCount = MeshFormatReaders::binaryStlFacetCount(
        std::string_view(header.data(), header.size()), static_cast<std::uint64_t>(size));
    if (!facetCount)
        return std::nullopt;
    MeshFileReading reading;
    std::vector<char> piece(facetsPerPiece * BinaryStlLayout::facetBytes);
    std::uint64_t left = *facetCount;
    bool changed = false;
    // The callback points `facets` at the next piece and returns a problem text, which is empty
    // when the piece was read in full.
    reading.problem = MeshFormatReaders::readBinaryStlFacets(
        *facetCount,
        [&](std::string_view& facets) {
            // Only the facets still left are asked for: 10,000 facets come as pieces of 4096, 4096
            // and 1808.
            const auto wanted =
                static_cast<qint64>(std::min<std::uint64_t>(left, facetsPerPiece) * BinaryStlLayout::facetBytes);
            // A short read means the file no longer holds the bytes its size promised.
            if (file.read(piece.data(), wanted) != wanted) {
                changed = true;
                return std::string("the file changed while it was read");
            }
            left -= static_cast<std::uint64_t>(wanted) / BinaryStlLayout::facetBytes;
            facets = std::string_view(piece.data(), static_cast<std::size_t>(wanted));
            return std::string();
        },
        reading.mesh);
    // The problem from a changed file is dropped, so that the caller reads the file again from the
    // start on the whole-file route.
    if (changed)
        return std::nullopt;
    reading.read = reading.problem.empty();
    // A partial mesh is never returned alongside a problem.
    if (!reading.read)
        reading.mesh = {};
    return reading;
}

// A file of a format that is read as a polygon soup, its faces then triangulated.
MeshFileReading readSoupFormat(PieceReader& bytes, MeshFileFormat format)
{
    MeshFileReading reading;
    PolygonSoup soup;
    reading.problem = MeshFormatReaders::readSoup(bytes, format, soup);
    if (!reading.problem.empty())
        return reading;
    // The soup is moved in, so its vertices become the mesh's vertices without a copy.
    FaceTriangulation triangulation = triangulateFaces(std::move(soup));
    reading.mesh = std::move(triangulation.mesh);
    reading.splitFaces = triangulation.splitFaces;
    reading.read = true;
    return reading;
}

} // namespace

std::string MeshFormatReaders::readSoup(PieceReader& bytes, MeshFileFormat format, PolygonSoup& soup)
{
    std::string problem;
    switch (format) {
    case MeshFileFormat::Stl:
        problem = readStl(bytes, soup);
        break;
    case MeshFileFormat::Obj:
        problem = readObj(bytes, soup);
        break;
    case MeshFileFormat::Off:
        problem = readOff(bytes, soup);
        break;
    case MeshFileFormat::Ply:
        problem = readPly(bytes, soup);
        break;
    case MeshFileFormat::ThreeMf:
        problem = "a 3MF package holds no polygon soup";
        break;
    }
    // A failure of the byte source is reported in place of the format's own problem.
    if (!bytes.problem().empty())
        return "cannot read: " + bytes.problem();
    return problem;
}

MeshFileReading readMeshBytes(std::string_view bytes, MeshFileFormat format, bool buildItemsApart)
{
    MeshFileReading reading;
    // Empty input is refused before any format looks at it; readMeshFile sends a zero-length file
    // here as well.
    if (bytes.empty()) {
        reading.problem = "file is empty";
        return reading;
    }
    if (format == MeshFileFormat::ThreeMf)
        return readThreeMf(bytes, buildItemsApart);
    if (format == MeshFileFormat::Stl) {
        // When there is no value, the bytes are not taken as a binary STL and go on to the soup
        // reader.
        if (std::optional<std::string> problem = MeshFormatReaders::readBinaryStl(bytes, reading.mesh)) {
            reading.problem = std::move(*problem);
            reading.read = reading.problem.empty();
            if (!reading.read)
                reading.mesh = {};
            return reading;
        }
    }
    PieceReader whole(bytes);
    return readSoupFormat(whole, format);
}

MeshFileReading readMeshFile(const QString& path, bool buildItemsApart)
{
    MeshFileReading reading;
    // The format comes from the extension alone, before the file is looked for, so a missing file
    // with an unknown extension is reported as an unknown format.
    const std::optional<MeshFileFormat> format = meshFileFormatFromPath(path);
    if (!format) {
        reading.problem = unknownMeshFormatProblem;
        return reading;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        reading.problem = "no such file";
        return reading;
    }
    if (info.isDir()) {
        reading.problem = "is a directory";
        return reading;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.problem = "cannot open: " + file.errorString().toStdString();
        return reading;
    }
    // A failed streaming attempt has moved the file position, so it is put back at 0 for the soup
    // reader to see the whole file.
    if (*format == MeshFileFormat::Stl) {
        if (std::optional<MeshFileReading> streamed = readBinaryStlFile(file))
            return std::move(*streamed);
        if (!file.seek(0)) {
            reading.problem = "cannot read: " + file.errorString().toStdString();
            return reading;
        }
    }
    if (*format != MeshFileFormat::ThreeMf) {
        // The other formats are read a piece at a time into one reused buffer.
        if (file.size() == 0)
            return readMeshBytes({}, *format);
        // The lambdas hold `file` by reference; this works because the reader is used up before
        // this function returns.
        ByteSource source;
        source.size = static_cast<std::uint64_t>(file.size());
        // A negative count is the device's error: its text goes into `problem`, and no bytes are
        // counted.
        source.read = [&file](char* room, std::size_t size, std::string& problem) -> std::size_t {
            const qint64 got = file.read(room, static_cast<qint64>(size));
            if (got < 0) {
                problem = file.errorString().toStdString();
                return 0;
            }
            return static_cast<std::size_t>(got);
        };
        source.seek = [&file](std::uint64_t offset) { return file.seek(static_cast<qint64>(offset)); };
        PieceReader pieces(std::move(source));
        return readSoupFormat(pieces, *format);
    }
    // A 3MF package is held whole: its central directory is at its end.
    const QByteArray bytes = file.readAll();
    // readAll has no error result of its own, so the device's error state is what tells a failed
    // read apart from a short file.
    if (file.error() != QFileDevice::NoError) {
        reading.problem = "cannot read: " + file.errorString().toStdString();
        return reading;
    }
    // Only this route passes buildItemsApart on, since only 3MF makes use of it.
    return readMeshBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), *format,
                         buildItemsApart);
}

} // namespace ZedirOruveved
