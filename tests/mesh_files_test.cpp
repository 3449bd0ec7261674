// Mesh files as the command line reads and writes them: round trips of every format,
// STL corner merging, faces of more than three corners, broken files, and geometry that
// is loaded as it stands.

#include "mesh_files/face_triangulation.h"
#include "mesh_files/length_conversion.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "mesh_files/mesh_format_readers.h"

#include "support/ply_fixtures.h"
#include "support/test_meshes.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/STL.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

using namespace ZedirOruveved;

namespace {

std::string readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The mesh an STL file gives back: vertices renumbered in order of first appearance over
// the triangles' corners, coordinates rounded to floats in a binary file.
PrintMesh asStlReadsIt(const PrintMesh& mesh, bool binary)
{
    PrintMesh expected;
    std::map<std::uint32_t, std::uint32_t> renumbered;
    for (const Triangle& triangle : mesh.triangles) {
        Triangle corners{};
        for (int k = 0; k < 3; ++k) {
            const auto [found, inserted] =
                renumbered.try_emplace(triangle[k], static_cast<std::uint32_t>(expected.vertices.size()));
            if (inserted) {
                const Point& p = mesh.vertices[triangle[k]];
                expected.vertices.push_back(
                    binary ? Point{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)} : p);
            }
            corners[k] = found->second;
        }
        expected.triangles.push_back(corners);
    }
    return expected;
}

std::string binaryStl(const std::vector<std::array<float, 9>>& facets, std::uint32_t declared)
{
    std::string bytes(80, ' ');
    bytes.append(reinterpret_cast<const char*>(&declared), 4);
    for (const auto& facet : facets) {
        const float normal[3] = {0, 0, 0};
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        bytes.append(reinterpret_cast<const char*>(facet.data()), 36);
        bytes.append(2, '\0');
    }
    return bytes;
}

double triangleArea2D(const Point& a, const Point& b, const Point& c)
{
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

} // namespace

TEST(MeshFiles, EveryFormatRoundTripsInFileOrder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Coordinates that need all 17 digits, and a vertex order that is not the order in
    // which the triangles first use them; the larger mesh makes files of several of the
    // pieces a file is read in.
    for (const int level : {1, 6}) {
        const PrintMesh mesh = TestMeshes::translated(TestMeshes::icosphere(level, 1.0 / 3.0), {0.1, -2.0 / 7.0, 1e-5});
        struct Case {
            const char* name;
            bool text;
        };
        for (const Case& c : {Case{"mesh.stl", false}, Case{"ascii.stl", true}, Case{"mesh.obj", false},
                              Case{"mesh.off", false}, Case{"mesh.ply", false}, Case{"ascii.ply", true}}) {
            SCOPED_TRACE(std::string(c.name) + (c.text ? " (text), level " : ", level ") + std::to_string(level));
            const QString path = QDir(folder.path()).filePath(QLatin1String(c.name));
            ASSERT_EQ(writeMeshFile(path, mesh, MeshFileWriting{c.text}), "");
            const MeshFileReading reading = readMeshFile(path);
            ASSERT_TRUE(reading.read) << reading.problem;
            EXPECT_EQ(reading.splitFaces, 0u);
            const bool stl = QString::fromLatin1(c.name).endsWith(QLatin1String(".stl"));
            EXPECT_EQ(reading.mesh, stl ? asStlReadsIt(mesh, !c.text) : mesh);
        }
    }
    // The two encodings of STL and PLY really differ.
    EXPECT_NE(readBytes(QDir(folder.path()).filePath("mesh.stl")).substr(0, 5), "solid");
    EXPECT_EQ(readBytes(QDir(folder.path()).filePath("ascii.stl")).substr(0, 5), "solid");
    EXPECT_NE(readBytes(QDir(folder.path()).filePath("mesh.ply")).find("binary_little_endian"), std::string::npos);
    EXPECT_NE(readBytes(QDir(folder.path()).filePath("ascii.ply")).find("format ascii"), std::string::npos);
}

// Each text writer puts a number in its shortest form that reads back the same, and
// nothing more than its format needs.
TEST(MeshFiles, TextWritersWriteTheShortestNumbers)
{
    const PrintMesh mesh{{{0.1, -2, 1e-5}, {1.0 / 3.0, 0, -0.0}, {0, 1e300, 5e-324}}, {{0, 1, 2}}};
    const std::string vertices = "0.1 -2 1e-05\n0.3333333333333333 0 -0\n0 1e+300 5e-324\n";
    const struct {
        MeshFileFormat format;
        bool text;
        std::string bytes;
    } cases[] = {
        {MeshFileFormat::Obj, false, "v 0.1 -2 1e-05\nv 0.3333333333333333 0 -0\nv 0 1e+300 5e-324\nf 1 2 3\n"},
        {MeshFileFormat::Off, false, "OFF\n3 1 0\n" + vertices + "3 0 1 2\n"},
        {MeshFileFormat::Ply, true,
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n" +
             vertices + "3 0 1 2\n"},
        {MeshFileFormat::Stl, true, "solid\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 3));
        std::string problem;
        const QByteArray written = meshFileBytes(mesh, c.format, MeshFileWriting{c.text}, problem);
        ASSERT_EQ(problem, "");
        if (c.format != MeshFileFormat::Stl) { // an STL's normal is checked below
            EXPECT_EQ(written.toStdString(), c.bytes);
        }
        const MeshFileReading back = readMeshBytes(written.toStdString(), c.format);
        ASSERT_TRUE(back.read) << back.problem;
        ASSERT_EQ(back.mesh.vertices.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back.mesh.vertices[k].z),
                      std::bit_cast<std::uint64_t>(mesh.vertices[k].z));
        }
    }
    // A normal is the facet's, in shortest form too: the unit normal of an upright facet.
    std::string problem;
    const PrintMesh upright{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
    EXPECT_EQ(meshFileBytes(upright, MeshFileFormat::Stl, MeshFileWriting{true}, problem).toStdString(),
              "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
              "endfacet\nendsolid\n");
}

// A file read a piece at a time gives what it gives held whole, however the pieces cut
// its lines, numbers and binary values: every reader over every piece size, on files
// that read and files that are refused (a NUL among them, found late or early).
TEST(MeshFiles, EveryReaderGivesTheSameInPiecesOfAnySize)
{
    const PrintMesh mesh = TestMeshes::translated(TestMeshes::icosphere(1, 1.0 / 3.0), {0.1, -2.0 / 7.0, 1e-5});
    struct Input {
        std::string name;
        MeshFileFormat format;
        std::string bytes;
    };
    std::vector<Input> inputs;
    for (const MeshFileFormat format :
         {MeshFileFormat::Stl, MeshFileFormat::Obj, MeshFileFormat::Off, MeshFileFormat::Ply}) {
        for (const bool text : {false, true}) {
            std::string problem;
            const QByteArray bytes = meshFileBytes(mesh, format, MeshFileWriting{text}, problem);
            inputs.push_back({"written " + std::string(meshFileFormatName(format)) + (text ? " text" : ""), format,
                              bytes.toStdString()});
        }
    }
    for (const TestPly::Layout& layout : TestPly::layouts())
        inputs.push_back({layout.name, MeshFileFormat::Ply, TestPly::binaryPly(TestMeshes::tetrahedron(), layout)});
    const std::string bom = "\xEF\xBB\xBF";
    inputs.push_back({"ASCII STL after blank lines and a mark", MeshFileFormat::Stl,
                      bom + "\n \r\n\tsolid x\nfacet normal 0 0 1\nouter\nloop\nvertex\n0 0 0 vertex 1 0 0\n"
                            "vertex 0 1\n0\nendloop\nendfacet\nendsolid\n"});
    inputs.push_back({"OFF packed (read again as a stream)", MeshFileFormat::Off,
                      "OFF\n# counts\n3 1 0\n0 0 0 1\n0 0 0 1 # wrapped\n\n0 3 0 1\n2\n"});
    inputs.push_back({"OFF on one line, cut short", MeshFileFormat::Off, "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1\n"});
    inputs.push_back({"OBJ with negative corners and comments", MeshFileFormat::Obj,
                      "# c\nv 0 0 0\nv 1 0 0 # x\nv 0 1 0\nf -3/1 -2//4 -1/2/3\nf 1 2 3 1\n"});
    inputs.push_back({"OBJ with a NUL late", MeshFileFormat::Obj,
                      "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n# " + std::string(1, '\0') + "\n"});
    inputs.push_back({"OFF with a NUL after its last face", MeshFileFormat::Off,
                      "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n" + std::string(1, '\0')});
    inputs.push_back({"ASCII PLY with a NUL after its body", MeshFileFormat::Ply,
                      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                      "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n\n" +
                          std::string(1, '\0')});
    inputs.push_back({"ASCII STL with a NUL late", MeshFileFormat::Stl,
                      "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                      "endloop\nendfacet\nendsolid a" +
                          std::string(90, ' ') + std::string(1, '\0')});
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        PolygonSoup whole;
        PieceReader held(input.bytes);
        const std::string wholeProblem = MeshFormatReaders::readSoup(held, input.format, whole);
        for (const std::size_t pieceBytes : {1, 2, 3, 7, 64, 4096}) {
            SCOPED_TRACE(pieceBytes);
            std::uint64_t offset = 0;
            ByteSource source;
            source.size = input.bytes.size();
            source.read = [&](char* room, std::size_t size, std::string&) {
                const std::size_t got = std::min<std::uint64_t>(size, input.bytes.size() - offset);
                std::memcpy(room, input.bytes.data() + offset, got);
                offset += got;
                return got;
            };
            source.seek = [&](std::uint64_t to) {
                offset = to;
                return true;
            };
            PieceReader pieces(std::move(source), pieceBytes);
            PolygonSoup pieced;
            ASSERT_EQ(MeshFormatReaders::readSoup(pieces, input.format, pieced), wholeProblem);
            if (!wholeProblem.empty())
                continue; // a refused file's soup is dropped
            ASSERT_EQ(pieced.vertices.size(), whole.vertices.size());
            if (!whole.vertices.empty()) {
                EXPECT_EQ(
                    std::memcmp(pieced.vertices.data(), whole.vertices.data(), whole.vertices.size() * sizeof(Point)),
                    0);
            }
            EXPECT_EQ(pieced.corners, whole.corners);
            EXPECT_EQ(pieced.faceStarts, whole.faceStarts);
        }
    }
}

// Files far larger than a piece: a NUL far into a text file is still found, and a line
// longer than a piece is read whole.
TEST(MeshFiles, LargeTextFilesReadInPieces)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    auto writeBytes = [&](const char* name, const std::string& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return file.fileName();
    };
    std::string obj;
    while (obj.size() < 3 * PieceReader::defaultPieceBytes)
        obj += "v 0.125 0.25 0.5\n";
    obj += "f 1 2 3\n";
    EXPECT_TRUE(readMeshFile(writeBytes("long.obj", obj)).read);
    std::string withNul = obj;
    withNul[withNul.size() - 40] = '\0';
    EXPECT_EQ(readMeshFile(writeBytes("nul.obj", withNul)).problem, "holds binary data; not an OBJ text file");

    // An OFF whose body is one line of several pieces, read again as a stream of numbers.
    const std::uint32_t count = 200000;
    std::string off = "OFF\n" + std::to_string(count) + " 1 0\n";
    for (std::uint32_t vertex = 0; vertex < count; ++vertex)
        off += std::to_string(vertex) + " 0.5 -1 ";
    off += "3 0 1 2\n";
    const MeshFileReading packed = readMeshFile(writeBytes("packed.off", off));
    ASSERT_TRUE(packed.read) << packed.problem;
    EXPECT_EQ(packed.mesh.vertices.size(), count);
    EXPECT_EQ(packed.mesh.vertices.back(), (Point{count - 1.0, 0.5, -1}));
}

TEST(MeshFiles, StlMergesOnlyBitIdenticalCorners)
{
    // Two facets sharing the corners (1,0,0) and (0,1,0); the third corners are 0.0 and
    // -0.0, equal as numbers but not as bits, so they stay two vertices.
    const std::string bytes =
        binaryStl({{0.0f, 0.0f, 0.0f, 1, 0, 0, 0, 1, 0}, {1, 0, 0, -0.0f, 0.0f, 0.0f, 0, 1, 0}}, 2);
    const MeshFileReading reading = readMeshBytes(bytes, MeshFileFormat::Stl);
    ASSERT_TRUE(reading.read) << reading.problem;
    ASSERT_EQ(reading.mesh.vertices.size(), 4u);
    EXPECT_EQ(reading.mesh.triangles, (std::vector<Triangle>{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_TRUE(std::signbit(reading.mesh.vertices[3].x));
    // A header that starts with "solid" does not make a correctly sized binary file ASCII.
    std::string solidHeader = bytes;
    std::memcpy(solidHeader.data(), "solid binary", 12);
    EXPECT_TRUE(readMeshBytes(solidHeader, MeshFileFormat::Stl).read);
}

// ASCII STL corners merge on the doubles their numbers parse to: "1", "1.0" and "+1e0" are
// one corner, "0" and "-0" two. A NUL anywhere, even in the free text after "solid" or
// "endsolid" or inside a number, makes the file no ASCII STL, and it is judged as binary.
TEST(MeshFiles, AsciiStlMergesParsedNumbersAndRefusesANulAnywhere)
{
    const std::string stl = "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                            "endloop\nendfacet\nfacet normal 0 0 1\nouter loop\nvertex 1.0 0 0\n"
                            "vertex -0 0 0\nvertex 0 +1e0 0\nendloop\nendfacet\nendsolid a";
    const MeshFileReading reading = readMeshBytes(stl, MeshFileFormat::Stl);
    ASSERT_TRUE(reading.read) << reading.problem;
    ASSERT_EQ(reading.mesh.vertices.size(), 4u);
    EXPECT_EQ(reading.mesh.triangles, (std::vector<Triangle>{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_TRUE(std::signbit(reading.mesh.vertices[3].x));

    for (const std::size_t at : {stl.find(" a\n") + 1, stl.find("1.0") + 1, stl.rfind(" a") + 1, stl.size()}) {
        std::string withNul = stl;
        withNul.insert(at, 1, '\0');
        const MeshFileReading refused = readMeshBytes(withNul, MeshFileFormat::Stl);
        EXPECT_FALSE(refused.read) << at;
        EXPECT_NE(refused.problem.find("binary STL"), std::string::npos) << at << ": " << refused.problem;
    }
    // Numbers end at a blank, a line end or the text's end, and nowhere else.
    for (const char* bad : {"1e", "1,5", "+", "++1", "0x1", "1.5.2"}) {
        std::string broken = stl;
        broken.replace(broken.find("1.0"), 3, bad);
        const MeshFileReading refused = readMeshBytes(broken, MeshFileFormat::Stl);
        EXPECT_NE(refused.problem.find("line 11: vertex needs three numbers"), std::string::npos)
            << bad << ": " << refused.problem;
    }
}

// Many facets whose corners are drawn from a pool with repeats, some differing only in a
// sign or a NaN payload: the reader merges exactly the bit-identical corners, in order of
// first appearance, also when the corners far outnumber half the facets.
TEST(MeshFiles, BinaryStlMergesLikeABitPatternMap)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::mt19937 random(23);
    for (const std::size_t poolSize : {std::size_t{7}, std::size_t{3000}, std::size_t{60000}}) {
        SCOPED_TRACE(poolSize);
        std::vector<std::array<float, 3>> pool(poolSize);
        std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
        for (std::array<float, 3>& corner : pool)
            corner = {coordinate(random), coordinate(random), coordinate(random)};
        pool[0] = {0.0f, 1.0f, 2.0f};
        pool[1] = {-0.0f, 1.0f, 2.0f};
        pool[2] = {std::bit_cast<float>(0x7FC00001u), 1.0f, 2.0f};
        pool[3] = {std::bit_cast<float>(0x7FC00002u), 1.0f, 2.0f};
        std::vector<std::array<float, 9>> facets(10000);
        std::uniform_int_distribution<std::size_t> pick(0, poolSize - 1);
        for (std::array<float, 9>& facet : facets) {
            for (int corner = 0; corner < 3; ++corner)
                std::copy_n(pool[pick(random)].begin(), 3, facet.begin() + 3 * corner);
        }
        PrintMesh expected;
        std::map<std::array<std::uint32_t, 3>, std::uint32_t> seen;
        for (const std::array<float, 9>& facet : facets) {
            Triangle triangle{};
            for (int corner = 0; corner < 3; ++corner) {
                const std::array<std::uint32_t, 3> bits = {std::bit_cast<std::uint32_t>(facet[3 * corner]),
                                                           std::bit_cast<std::uint32_t>(facet[3 * corner + 1]),
                                                           std::bit_cast<std::uint32_t>(facet[3 * corner + 2])};
                const auto [found, inserted] =
                    seen.try_emplace(bits, static_cast<std::uint32_t>(expected.vertices.size()));
                if (inserted)
                    expected.vertices.push_back({facet[3 * corner], facet[3 * corner + 1], facet[3 * corner + 2]});
                triangle[corner] = found->second;
            }
            expected.triangles.push_back(triangle);
        }
        // From memory, and from a file, which is read a piece at a time.
        const std::string bytes = binaryStl(facets, static_cast<std::uint32_t>(facets.size()));
        const QString path = QDir(folder.path()).filePath("pool.stl");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        for (const MeshFileReading& reading : {readMeshBytes(bytes, MeshFileFormat::Stl), readMeshFile(path)}) {
            ASSERT_TRUE(reading.read) << reading.problem;
            ASSERT_EQ(reading.mesh.triangles, expected.triangles);
            ASSERT_EQ(reading.mesh.vertices.size(), expected.vertices.size());
            for (std::size_t k = 0; k < expected.vertices.size(); ++k) {
                const Point& got = reading.mesh.vertices[k];
                const Point& want = expected.vertices[k];
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got.x), std::bit_cast<std::uint64_t>(want.x)) << k;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got.y), std::bit_cast<std::uint64_t>(want.y)) << k;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got.z), std::bit_cast<std::uint64_t>(want.z)) << k;
            }
        }
    }
}

// The binary STL writer gives the bytes CGAL's STL writer gives for the same mesh: the
// header, the normals (exactly collinear corners get (1, 0, 0), a sliver its own), the
// float corners and the attribute bytes. The sphere has more facets than one written piece.
TEST(MeshFiles, BinaryStlBytesMatchCgalsWriter)
{
    PrintMesh mesh = TestMeshes::translated(TestMeshes::icosphere(4, 1.0 / 3.0), {0.1, -2.0 / 7.0, 1e-5});
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({0.0, 0.0, 0.0});
    mesh.vertices.push_back({1.0, 1.0, 1.0});
    mesh.vertices.push_back({2.0, 2.0, 2.0});
    mesh.vertices.push_back({0.1, 0.1, 0.1 + 1e-17});
    mesh.vertices.push_back({2.0, 2.0, 2.0 + 1e-15});
    mesh.triangles.push_back({first, first + 1, first + 2}); // collinear
    mesh.triangles.push_back({first, first, first + 1});     // a repeated corner
    mesh.triangles.push_back({first, first + 3, first + 4}); // a sliver
    std::string problem;
    const QByteArray ours = meshFileBytes(mesh, MeshFileFormat::Stl, {}, problem);
    ASSERT_EQ(problem, "");

    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::vector<Kernel::Point_3> points;
    for (const Point& p : mesh.vertices)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::array<std::size_t, 3>> triangles;
    for (const Triangle& t : mesh.triangles)
        triangles.push_back({t[0], t[1], t[2]});
    std::ostringstream stream(std::ios::out | std::ios::binary);
    CGAL::IO::set_mode(stream, CGAL::IO::BINARY);
    ASSERT_TRUE(CGAL::IO::write_STL(stream, points, triangles));
    EXPECT_EQ(std::string(ours.constData(), static_cast<std::size_t>(ours.size())), stream.str());
    // A file is written a piece at a time, to the same bytes.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath("mesh.stl");
    ASSERT_EQ(writeMeshFile(path, mesh, {}), "");
    EXPECT_EQ(readBytes(path), stream.str());
}

TEST(MeshFiles, NonConvexFacesAreTriangulatedInTheirPlaneNotFanned)
{
    // A chevron: its notch corner (2,1) makes a fan from corner 0 fold a triangle over.
    // The same face is tried in every plane orientation and with both windings.
    const std::vector<std::array<double, 2>> outline = {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};
    double outlineArea = 0.0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto& p = outline[i];
        const auto& q = outline[(i + 1) % outline.size()];
        outlineArea += 0.5 * (p[0] * q[1] - q[0] * p[1]);
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (const bool reversedWinding : {false, true}) {
            SCOPED_TRACE("axis " + std::to_string(axis) + (reversedWinding ? " reversed" : ""));
            std::vector<Point> vertices;
            for (const auto& [u, v] : outline) {
                // Map (u, v) onto a plane tilted a little off the axis plane.
                const double w = 0.1 * u + 0.05 * v;
                vertices.push_back(axis == 0 ? Point{w, u, v} : axis == 1 ? Point{v, w, u} : Point{u, v, w});
            }
            std::vector<std::uint32_t> corners = {0, 1, 2, 3, 4};
            if (reversedWinding)
                std::reverse(corners.begin(), corners.end());
            std::vector<Triangle> triangles;
            triangulateFace(vertices, corners, triangles);
            ASSERT_EQ(triangles.size(), 3u);
            double area = 0.0;
            for (const Triangle& t : triangles) {
                auto planar = [&](std::uint32_t index) { return Point{outline[index][0], outline[index][1], 0}; };
                const double signedArea = triangleArea2D(planar(t[0]), planar(t[1]), planar(t[2]));
                // Every triangle winds like the face: positive for the outline's own order.
                EXPECT_GT(reversedWinding ? -signedArea : signedArea, 0.0);
                area += std::fabs(signedArea);
            }
            EXPECT_NEAR(area, outlineArea, 1e-12);
        }
    }
}

TEST(MeshFiles, FacesWithoutAPlaneOrOutlineAreStillKept)
{
    // Faces the plane triangulation cannot take: a bow tie whose outline crosses itself,
    // a repeated corner, all corners on one line, a corner past the vertices, a NaN
    // corner. Each still becomes corners - 2 triangles over its own corners, so nothing
    // of the file is lost and the analysis sees what is wrong.
    const std::vector<Point> vertices = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0},           {0, 1, 0},
                                         {2, 0, 0}, {3, 0, 0}, {std::nan(""), 0, 0}};
    const std::vector<std::vector<std::uint32_t>> faces = {
        {0, 1, 2, 3}, {0, 2, 2, 1, 3}, {0, 2, 4, 5}, {0, 2, 1, 99}, {0, 2, 1, 6}};
    for (const auto& corners : faces) {
        std::vector<Triangle> triangles;
        triangulateFace(vertices, corners, triangles);
        ASSERT_EQ(triangles.size(), corners.size() - 2);
        for (const Triangle& t : triangles) {
            for (const std::uint32_t corner : t)
                EXPECT_NE(std::find(corners.begin(), corners.end(), corner), corners.end());
        }
    }
}

TEST(MeshFiles, PolygonFacesOfEveryFormatAreSplitAndCounted)
{
    // A cube of six quads written by hand in each text format: every quad is split in its
    // place, the split count is reported, and the cube keeps its outward volume.
    const std::string offCube =
        "OFF\n# a cube of quads\n8 6 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n"
        "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n";
    const std::string objCube = "# quads with texture and normal references, and negative corners\n"
                                "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nvn 0 0 1\n"
                                "f 1/1/1 4/1/1 3/1/1 2/1/1\nf 5//1 6//1 7//1 8//1\nf -8 -7 -3 -4\nf 2 3 7 6\n"
                                "f 3 4 8 7\nf 4 1 5 8\n";
    const std::string plyCube = "ply\nformat ascii 1.0\ncomment hand-written\nelement vertex 8\nproperty float x\n"
                                "property float y\nproperty float z\nproperty uchar red\nelement face 6\n"
                                "property list uchar int vertex_indices\nend_header\n"
                                "0 0 0 1\n1 0 0 1\n1 1 0 1\n0 1 0 1\n0 0 1 1\n1 0 1 1\n1 1 1 1\n0 1 1 1\n"
                                "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n";
    const std::pair<MeshFileFormat, std::string> files[] = {
        {MeshFileFormat::Off, offCube}, {MeshFileFormat::Obj, objCube}, {MeshFileFormat::Ply, plyCube}};
    for (const auto& [format, text] : files) {
        SCOPED_TRACE(meshFileFormatName(format));
        const MeshFileReading reading = readMeshBytes(text, format);
        ASSERT_TRUE(reading.read) << reading.problem;
        EXPECT_EQ(reading.splitFaces, 6u);
        EXPECT_EQ(reading.mesh.vertices.size(), 8u);
        ASSERT_EQ(reading.mesh.triangles.size(), 12u);
        // Each quad's two triangles stay in the quad's place: triangles 2k and 2k+1 use
        // only the corners of face k.
        double volume = 0.0;
        for (const Triangle& t : reading.mesh.triangles) {
            const Point& a = reading.mesh.vertices[t[0]];
            const Point& b = reading.mesh.vertices[t[1]];
            const Point& c = reading.mesh.vertices[t[2]];
            volume +=
                (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
        }
        EXPECT_NEAR(volume, 1.0, 1e-12);
        const std::set<std::uint32_t> faces[6] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                                  {1, 2, 5, 6}, {2, 3, 6, 7}, {0, 3, 4, 7}};
        for (int face = 0; face < 6; ++face) {
            std::set<std::uint32_t> used;
            for (int half = 0; half < 2; ++half)
                used.insert(reading.mesh.triangles[2 * face + half].begin(),
                            reading.mesh.triangles[2 * face + half].end());
            EXPECT_EQ(used, faces[face]) << "face " << face;
        }
    }
}

// Text files as editors and other programs write them: a UTF-8 byte-order mark before the
// text, STL keywords in upper or mixed case, OFF numbers packed on few lines or spread
// over many. Each holds the same triangle.
TEST(MeshFiles, TextFilesReadWhateverTheirLayout)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string stl = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                            "endloop\nendfacet\nendsolid t\n";
    const std::string ply = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                            "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                            "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    const struct {
        const char* name;
        MeshFileFormat format;
        std::string bytes;
    } cases[] = {
        {"OBJ after a byte-order mark", MeshFileFormat::Obj, bom + "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"OFF after a byte-order mark", MeshFileFormat::Off, bom + "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"PLY after a byte-order mark", MeshFileFormat::Ply, bom + ply},
        {"ASCII STL after a byte-order mark", MeshFileFormat::Stl, bom + stl},
        {"ASCII STL in upper case", MeshFileFormat::Stl,
         "SOLID T\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 "
         "0\nENDLOOP\nENDFACET\nENDSOLID T\n"},
        {"ASCII STL in mixed case", MeshFileFormat::Stl,
         "Solid t\n Facet Normal 0 0 1\n  Outer Loop\n   Vertex 0 0 0\n   Vertex 1 0 0\n   Vertex 0 1 0\n  EndLoop\n"
         " EndFacet\nEndSolid t\n"},
        {"OFF all on the header line", MeshFileFormat::Off, "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1 2\n"},
        {"OFF body on one line", MeshFileFormat::Off, "OFF\n3 1 0 0 0 0 1 0 0 0 1 0 3 0 1 2"},
        {"OFF wrapped at four numbers, with comments", MeshFileFormat::Off,
         "OFF\n# counts\n3 1 0\n0 0 0 1\n0 0 0 1 # wrapped\n\n0 3 0 1\n2\n"},
        {"OFF one number per line", MeshFileFormat::Off, "OFF\n3\n1\n0\n0\n0\n0\n1\n0\n0\n0\n1\n0\n3\n0\n1\n2\n"},
        {"COFF packed, vertex colours skipped", MeshFileFormat::Off,
         "COFF 3 1 0 0 0 0 255 0 0 255 1 0 0 0 255 0 255 0 1 0 0 0 255 255 3 0 1 2\n"},
        {"COFF line by line, with a face colour", MeshFileFormat::Off,
         "COFF\n3 1 0\n0 0 0 255 0 0 255\n1 0 0 0 255 0 255\n0 1 0 0 0 255 255\n3 0 1 2 255 0 0\n"},
    };
    const PrintMesh triangle{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshFileReading reading = readMeshBytes(c.bytes, c.format);
        ASSERT_TRUE(reading.read) << reading.problem;
        EXPECT_EQ(reading.mesh, triangle);
    }
}

TEST(MeshFiles, BrokenGeometryIsLoadedAsItStands)
{
    // NaN and infinite coordinates, a corner past the vertex count, a repeated corner and
    // a duplicate face: all parse, so all are loaded for the analysis to report.
    const std::string off = "OFF\n4 4 0\nnan 0 0\n1 inf 0\n0 1 -inf\n0 0 1\n3 0 1 2\n3 0 1 9\n3 1 1 2\n3 2 1 0\n";
    MeshFileReading reading = readMeshBytes(off, MeshFileFormat::Off);
    ASSERT_TRUE(reading.read) << reading.problem;
    EXPECT_TRUE(std::isnan(reading.mesh.vertices[0].x));
    EXPECT_EQ(reading.mesh.vertices[1].y, INFINITY);
    EXPECT_EQ(reading.mesh.vertices[2].z, -INFINITY);
    EXPECT_EQ(reading.mesh.triangles, (std::vector<Triangle>{{0, 1, 2}, {0, 1, 9}, {1, 1, 2}, {2, 1, 0}}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    reading = readMeshBytes(binaryStl({{nan, 0, 0, 1, 0, 0, 0, 1, 0}}, 1), MeshFileFormat::Stl);
    ASSERT_TRUE(reading.read) << reading.problem;
    EXPECT_TRUE(std::isnan(reading.mesh.vertices[0].x));

    std::string ply = "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty double x\nproperty double y\n"
                      "property double z\nelement face 1\nproperty list uchar uint vertex_indices\nend_header\n";
    const double coordinates[3] = {std::numeric_limits<double>::infinity(), 0, 0};
    ply.append(reinterpret_cast<const char*>(coordinates), sizeof coordinates);
    const std::uint32_t corners[3] = {0, 7, 4000000000u};
    ply += '\3';
    ply.append(reinterpret_cast<const char*>(corners), sizeof corners);
    reading = readMeshBytes(ply, MeshFileFormat::Ply);
    ASSERT_TRUE(reading.read) << reading.problem;
    EXPECT_EQ(reading.mesh.triangles, (std::vector<Triangle>{{0, 7, 4000000000u}}));
    EXPECT_EQ(reading.mesh.vertices[0].x, INFINITY);
}

TEST(MeshFiles, BrokenFilesAreRefusedWithTheirProblem)
{
    const std::string validOff = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    std::string garbage(300, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919 + 13) % 256);
    std::string hostilePly =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nelement face 1\nproperty list uint uint vertex_indices\nend_header\n";
    hostilePly.append(36, '\0');
    hostilePly.append("\xff\xff\xff\x7f", 4); // a list of 2^31 - 1 corners in a file of a few bytes
    struct Case {
        const char* name;
        MeshFileFormat format;
        std::string bytes;
        const char* problem;
    };
    const Case cases[] = {
        {"empty STL", MeshFileFormat::Stl, "", "file is empty"},
        {"empty OBJ", MeshFileFormat::Obj, "", "file is empty"},
        {"truncated binary STL", MeshFileFormat::Stl, binaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}}, 3), "truncated"},
        {"binary STL with trailing bytes", MeshFileFormat::Stl, binaryStl({{0, 0, 0, 1, 0, 0, 0, 1, 0}}, 1) + "xx",
         "bytes after"},
        {"short STL", MeshFileFormat::Stl, "hello", "too short"},
        {"ASCII STL cut in a facet", MeshFileFormat::Stl, "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n",
         "truncated"},
        {"ASCII STL without endsolid", MeshFileFormat::Stl, "solid a\n", "endsolid"},
        {"garbage as STL", MeshFileFormat::Stl, garbage, "binary STL"},
        {"garbage as OBJ", MeshFileFormat::Obj, garbage, "binary data"},
        {"garbage as OFF", MeshFileFormat::Off, garbage, "binary data"},
        {"garbage as PLY", MeshFileFormat::Ply, garbage, "not a PLY file"},
        {"PLY given an OFF", MeshFileFormat::Ply, validOff, "not a PLY file"},
        {"OFF given a PLY header", MeshFileFormat::Off, "ply\nformat ascii 1.0\n", "OFF header"},
        {"text without statements as OBJ", MeshFileFormat::Obj, "hello world\n", "no vertex or face"},
        {"OFF with a lying vertex count", MeshFileFormat::Off, "OFF\n4000000000 1 0\n0 0 0\n",
         "1 of 4000000000 vertices"},
        {"OFF with missing faces", MeshFileFormat::Off, "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "1 of 2 faces"},
        {"OFF with a short face", MeshFileFormat::Off, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1\n", "lists 2"},
        {"OFF with a negative corner", MeshFileFormat::Off, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n",
         "not a 32-bit"},
        {"OFF with a word for a coordinate", MeshFileFormat::Off, "OFF\n3 1 0\n0 zero 0\n", "three coordinates"},
        {"binary OFF", MeshFileFormat::Off, "OFF BINARY\n", "binary OFF"},
        {"OFF on one line, cut short", MeshFileFormat::Off, "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1\n", "0 of 3 vertices"},
        {"OFF on one line, numbers after the last face", MeshFileFormat::Off, "OFF 3 1 0 0 0 0 1 0 0 0 1 0 3 0 1 2 7\n",
         "0 of 3 vertices"},
        {"upper-case STL cut in a facet", MeshFileFormat::Stl, "SOLID A\nFACET NORMAL 0 0 1\nOUTER LOOP\n",
         "truncated"},
        {"OBJ corner 0", MeshFileFormat::Obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "counts from 1"},
        {"OBJ corner before the first vertex", MeshFileFormat::Obj, "v 0 0 0\nf -1 -2 -3\n", "before the first"},
        {"PLY without end_header", MeshFileFormat::Ply, "ply\nformat ascii 1.0\nelement vertex 1\n", "end_header"},
        {"PLY with a hostile list length", MeshFileFormat::Ply, hostilePly, "truncated"},
        {"PLY with a lying vertex count", MeshFileFormat::Ply,
         "ply\nformat binary_big_endian 1.0\nelement vertex 4000000000\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n" +
             std::string(12, '\0'),
         "vertex 1 of 4000000000"},
        {"PLY vertex without z", MeshFileFormat::Ply,
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n0 0\n",
         "lacks x, y or z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshFileReading reading = readMeshBytes(c.bytes, c.format);
        EXPECT_FALSE(reading.read);
        EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
    }
}

TEST(MeshFiles, EveryTruncatedPrefixOfABinaryFileIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const PrintMesh mesh = TestMeshes::tetrahedron();
    for (const char* name : {"t.stl", "t.ply"}) {
        SCOPED_TRACE(name);
        const QString path = QDir(folder.path()).filePath(QLatin1String(name));
        ASSERT_EQ(writeMeshFile(path, mesh, MeshFileWriting{false}), "");
        const std::string bytes = readBytes(path);
        const MeshFileFormat format = *meshFileFormatFromPath(path);
        ASSERT_TRUE(readMeshBytes(bytes, format).read);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const MeshFileReading reading = readMeshBytes(std::string_view(bytes).substr(0, length), format);
            EXPECT_FALSE(reading.read) << "prefix of " << length << " bytes";
            EXPECT_FALSE(reading.problem.empty());
        }
    }
}

TEST(MeshFiles, MissingFilesAndUnwritablePathsAreProblemsNotCrashes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    EXPECT_EQ(readMeshFile(dir.filePath("absent.stl")).problem, "no such file");
    EXPECT_EQ(readMeshFile(folder.path() + "/").problem.empty(), false);
    EXPECT_NE(readMeshFile(dir.filePath("mesh.3ds")).problem.find("unknown mesh format"), std::string::npos);

    const PrintMesh cube = TestMeshes::unitCube();
    EXPECT_FALSE(writeMeshFile(dir.filePath("no/such/folder/out.stl"), cube, {}).empty());
    ASSERT_TRUE(dir.mkdir("taken.stl"));
    EXPECT_FALSE(writeMeshFile(dir.filePath("taken.stl"), cube, {}).empty());
    // A mesh no format can hold is refused before any file is made.
    PrintMesh broken = cube;
    broken.triangles[0][0] = 99;
    EXPECT_FALSE(writeMeshFile(dir.filePath("broken.off"), broken, {}).empty());
    // Nothing but the folder made above is left behind: no partial or temporary file.
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"taken.stl"});
}

// Files the writer never makes (it writes little-endian doubles and int indices): both
// byte orders, 16-bit and double properties, each read back to the very same mesh.
TEST(MeshFiles, PlyReadsBothByteOrdersAndEveryPropertyWidth)
{
    const PrintMesh tetrahedron = TestMeshes::tetrahedron();
    for (const TestPly::Layout& layout : TestPly::layouts()) {
        SCOPED_TRACE(layout.name);
        const std::string bytes = TestPly::binaryPly(tetrahedron, layout);
        const MeshFileReading reading = readMeshBytes(bytes, MeshFileFormat::Ply);
        ASSERT_TRUE(reading.read) << reading.problem;
        EXPECT_EQ(reading.mesh, tetrahedron);
        EXPECT_EQ(reading.splitFaces, 0u);
        // Every width and byte order is counted exactly: each shorter file is refused.
        for (std::size_t length = 0; length < bytes.size(); ++length)
            EXPECT_FALSE(readMeshBytes(std::string_view(bytes).substr(0, length), MeshFileFormat::Ply).read) << length;
    }
}

TEST(MeshFiles, LengthsConvertBetweenUnits)
{
    struct Case {
        double value;
        LengthUnit from;
        LengthUnit to;
        double expected;
    };
    // Whole-number ratios are one exact step for these values; the others are as near as a double gets.
    const Case exact[] = {
        {1.0, LengthUnit::Inch, LengthUnit::Millimeter, 25.4},
        {1.0, LengthUnit::Foot, LengthUnit::Inch, 12.0},
        {2.5, LengthUnit::Meter, LengthUnit::Millimeter, 2500.0},
        {2500.0, LengthUnit::Millimeter, LengthUnit::Meter, 2.5},
        {3.0, LengthUnit::Millimeter, LengthUnit::Micron, 3000.0},
        {7.0, LengthUnit::Centimeter, LengthUnit::Millimeter, 70.0},
    };
    for (const Case& c : exact)
        EXPECT_EQ(convertedLength(c.value, c.from, c.to), c.expected)
            << lengthUnitName(c.from) << " to " << lengthUnitName(c.to);
    EXPECT_DOUBLE_EQ(convertedLength(2.54, LengthUnit::Centimeter, LengthUnit::Inch), 1.0);
    EXPECT_DOUBLE_EQ(convertedLength(1.0, LengthUnit::Foot, LengthUnit::Centimeter), 30.48);

    // Every unit into every other and back comes home to within a rounding or two.
    const LengthUnit units[] = {LengthUnit::Micron, LengthUnit::Millimeter, LengthUnit::Centimeter,
                                LengthUnit::Inch,   LengthUnit::Foot,       LengthUnit::Meter};
    for (const LengthUnit from : units) {
        for (const LengthUnit to : units) {
            const double there = convertedLength(0.123456789, from, to);
            EXPECT_NEAR(convertedLength(there, to, from), 0.123456789, 1e-16)
                << lengthUnitName(from) << " to " << lengthUnitName(to);
        }
    }

    // A mesh in its own unit stays bit for bit; in another, every coordinate is converted.
    const PrintMesh sphere = TestMeshes::icosphere(1, 1.0, {0.1, -0.2, 0.3});
    PrintMesh same = sphere;
    convertMeshLength(same, LengthUnit::Inch, LengthUnit::Inch);
    EXPECT_EQ(same, sphere);
    PrintMesh inMillimetres = sphere;
    convertMeshLength(inMillimetres, LengthUnit::Inch, LengthUnit::Millimeter);
    EXPECT_EQ(inMillimetres.triangles, sphere.triangles);
    for (std::size_t k = 0; k < sphere.vertices.size(); ++k) {
        EXPECT_DOUBLE_EQ(inMillimetres.vertices[k].x, sphere.vertices[k].x * 25.4);
        EXPECT_DOUBLE_EQ(inMillimetres.vertices[k].y, sphere.vertices[k].y * 25.4);
        EXPECT_DOUBLE_EQ(inMillimetres.vertices[k].z, sphere.vertices[k].z * 25.4);
    }
    EXPECT_EQ(effectiveLengthUnit(std::nullopt), LengthUnit::Millimeter);
}
