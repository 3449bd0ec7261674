// 3MF files: packages of real shapes built here (one object, build items with transforms,
// nested components, other units, stored and deflated parts), every hostile package the
// reader defends against, broken meshes loaded as they stand, and round trips through a
// Boolean that keep every double bit for bit.

#include "mesh_files/block_deflate.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "mesh_files/three_mf_model_parsing.h"

#include "boolean/mesh_boolean_service.h"
#include "support/test_meshes.h"
#include "support/three_mf_packages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

using namespace ZedirOruveved;
namespace Packages = ZedirOruveved::ThreeMfPackages;

namespace {

MeshFileReading readPackage(const QByteArray& bytes)
{
    return readMeshBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                         MeshFileFormat::ThreeMf);
}

// Vertices compared by their bits, so that -0 and 0 differ and NaN equals itself.
void expectSameBits(const PrintMesh& actual, const PrintMesh& expected)
{
    ASSERT_EQ(actual.vertices.size(), expected.vertices.size());
    for (std::size_t v = 0; v < actual.vertices.size(); ++v) {
        const Point& a = actual.vertices[v];
        const Point& e = expected.vertices[v];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.x), std::bit_cast<std::uint64_t>(e.x)) << "vertex " << v;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.y), std::bit_cast<std::uint64_t>(e.y)) << "vertex " << v;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.z), std::bit_cast<std::uint64_t>(e.z)) << "vertex " << v;
    }
    EXPECT_EQ(actual.triangles, expected.triangles);
}

PrintMesh mapped(PrintMesh mesh, const std::function<Point(const Point&)>& map)
{
    for (Point& p : mesh.vertices)
        p = map(p);
    return mesh;
}

std::string item(std::uint32_t objectId, const std::string& transform = {})
{
    return "<item objectid=\"" + std::to_string(objectId) + "\"" +
           (transform.empty() ? "" : " transform=\"" + transform + "\"") + "/>";
}

std::string component(std::uint32_t objectId, const std::string& transform)
{
    return "<component objectid=\"" + std::to_string(objectId) + "\" transform=\"" + transform + "\"/>";
}

// Coordinates that text formats lose easily: signed zeros, subnormals, the ends of the range.
PrintMesh awkwardTetrahedron()
{
    PrintMesh mesh = TestMeshes::tetrahedron();
    mesh.vertices[0] = {-0.0, 0.1, 1.0 / 3.0};
    mesh.vertices[1] = {std::numeric_limits<double>::denorm_min(), 1e300, -2.5e-308};
    mesh.vertices[2] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::min(), 123456789.01234567};
    return mesh;
}

} // namespace

TEST(ThreeMfFiles, FixturesOfRealShapesReadAsTheirBuild)
{
    const PrintMesh cube = TestMeshes::unitCube();
    const PrintMesh tetrahedron = TestMeshes::tetrahedron();
    // A quarter turn about z, then (5, 6, 7): (x, y, z) goes to (5 - y, x + 6, z + 7).
    const std::string turn = "0 1 0 -1 0 0 0 0 1 5 6 7";
    const PrintMesh turnedTetrahedron = mapped(tetrahedron, [](const Point& p) {
        return Point{5 - p.y, p.x + 6, p.z + 7};
    });
    const PrintMesh shiftedCube = mapped(cube, [](const Point& p) { return Point{p.x + 10, p.y, p.z}; });

    struct Case {
        const char* name;
        QByteArray bytes;
        PrintMesh expected;
        LengthUnit unit;
        std::uint64_t items;
    };
    const Case cases[] = {
        {"one object", Packages::singleObject(awkwardTetrahedron()), awkwardTetrahedron(), LengthUnit::Millimeter, 1},
        {"one object, parts stored",
         Packages::package(Packages::model("<resources>" + Packages::meshObject(3, cube) + "</resources><build>" +
                                           item(3) + "</build>"),
                           false),
         cube, LengthUnit::Millimeter, 1},
        {"inch", Packages::singleObject(cube, "unit=\"inch\""), cube, LengthUnit::Inch, 1},
        {"micron", Packages::singleObject(cube, "unit=\"micron\""), cube, LengthUnit::Micron, 1},
        {"two build items with transforms",
         Packages::package(Packages::model("<resources>" + Packages::meshObject(1, cube) +
                                           Packages::meshObject(2, tetrahedron) + "</resources><build>" +
                                           item(1, "1 0 0 0 1 0 0 0 1 10 0 0") + item(2, turn) + "</build>")),
         TestMeshes::combined(shiftedCube, turnedTetrahedron), LengthUnit::Millimeter, 2},
        // Object 3 holds object 2 scaled by 2, which holds the cube moved by (1, 2, 3); the item moves it all by 100 in
        // x.
        {"components nested two deep",
         Packages::package(Packages::model(
             "<resources>" + Packages::meshObject(1, cube) + "<object id=\"2\"><components>" +
             component(1, "1 0 0 0 1 0 0 0 1 1 2 3") + "</components></object><object id=\"3\"><components>" +
             component(2, "2 0 0 0 2 0 0 0 2 0 0 0") + "</components></object></resources><build>" +
             item(3, "1 0 0 0 1 0 0 0 1 100 0 0") + "</build>")),
         mapped(cube,
                [](const Point& p) {
                    return Point{2 * (p.x + 1) + 100, 2 * (p.y + 2), 2 * (p.z + 3)};
                }),
         LengthUnit::Millimeter, 1},
        // One object placed twice, and the identity given in full: still not applied by arithmetic.
        {"one object placed twice",
         Packages::package(Packages::model("<resources>" + Packages::meshObject(1, awkwardTetrahedron()) +
                                           "</resources><build>" + item(1, "1 0 0 0 1 0 0 0 1 0 0 0") + item(1) +
                                           "</build>")),
         TestMeshes::combined(awkwardTetrahedron(), awkwardTetrahedron()), LengthUnit::Millimeter, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshFileReading reading = readPackage(c.bytes);
        ASSERT_TRUE(reading.read) << reading.problem;
        expectSameBits(reading.mesh, c.expected);
        EXPECT_EQ(reading.unit, c.unit);
        EXPECT_EQ(reading.buildItems, c.items);
        EXPECT_EQ(reading.splitFaces, 0u);
    }
}

TEST(ThreeMfFiles, WhatCarriesNoGeometryIsIgnored)
{
    const PrintMesh cube = TestMeshes::unitCube();
    std::string object = Packages::meshObject(1, cube);
    // Colour and property attributes, an element of another namespace inside the mesh.
    object.replace(object.find("<triangle "), 10, "<triangle pid=\"5\" p1=\"0\" ");
    object.replace(object.find("<vertices>"), 10,
                   "<x:extra xmlns:x=\"urn:extra\"><vertex x=\"nonsense\"/></x:extra><vertices>");
    const std::string content =
        "<metadata name=\"Title\">A &amp; B</metadata><!-- a comment --><resources>"
        "<m:colorgroup xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\" id=\"5\">"
        "<m:color color=\"#FF0000\"/></m:colorgroup>" +
        object + "</resources><build>" + item(1) + "</build>";
    const MeshFileReading reading = readPackage(Packages::package(Packages::model(
        content,
        "xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\" requiredextensions=\"m\"")));
    ASSERT_TRUE(reading.read) << reading.problem;
    expectSameBits(reading.mesh, cube);
}

// Streaming writers and Info-ZIP's "zip -fd" put sizes and CRC after the data; libzip's
// strict check took the latter for a damaged archive.
TEST(ThreeMfFiles, ArchivesWithDataDescriptorsRead)
{
    const PrintMesh cube = TestMeshes::unitCube();
    const std::string modelXml =
        Packages::model("<resources>" + Packages::meshObject(1, cube) + "</resources><build>" + item(1) + "</build>");
    for (const Packages::DescriptorStyle style :
         {Packages::DescriptorStyle::Streaming, Packages::DescriptorStyle::InfoZip}) {
        SCOPED_TRACE(style == Packages::DescriptorStyle::InfoZip ? "Info-ZIP" : "streaming");
        const QByteArray bytes = Packages::streamedPackage(modelXml, style);
        const MeshFileReading reading = readPackage(bytes);
        ASSERT_TRUE(reading.read) << reading.problem;
        expectSameBits(reading.mesh, cube);
        // The entries' own checks still hold: a changed byte of the deflated model fails.
        QByteArray damaged = bytes;
        const qsizetype model = damaged.indexOf("3D/3dmodel.model") + 16 + 40;
        damaged[model] = static_cast<char>(damaged[model] ^ 0x55);
        EXPECT_FALSE(readPackage(damaged).read);
    }
}

// A common exporter declares the production extension required without placing anything
// in another part: the build is all in the root model part and reads as it is meant.
TEST(ThreeMfFiles, RequiredProductionExtensionWithinTheRootPartReads)
{
    const PrintMesh cube = TestMeshes::unitCube();
    const std::string production =
        "xmlns:p=\"http://schemas.microsoft.com/3dmanufacturing/production/2015/06\" requiredextensions=\"p\"";
    const std::string uuid = " p:UUID=\"6f3e2a4c-1b7d-4c9e-9a53-2d1f0e8b7c61\"";
    const MeshFileReading reading = readPackage(Packages::package(
        Packages::model("<resources>" + Packages::meshObject(1, cube) + "</resources><build" + uuid +
                            "><item objectid=\"1\" p:path=\"/3D/3dmodel.model\"" + uuid + "/></build>",
                        production)));
    ASSERT_TRUE(reading.read) << reading.problem;
    expectSameBits(reading.mesh, cube);
}

TEST(ThreeMfFiles, BrokenMeshesLoadAsTheyStand)
{
    PrintMesh broken = TestMeshes::openBox();
    broken.triangles.push_back({0, 0, 1});           // degenerate
    broken.triangles.push_back(broken.triangles[0]); // duplicate
    broken.vertices.push_back({0.5, 0.5, 0.5});      // loose
    const MeshFileReading reading = readPackage(Packages::singleObject(broken));
    ASSERT_TRUE(reading.read) << reading.problem;
    expectSameBits(reading.mesh, broken);

    const MeshFileReading empty = readPackage(Packages::singleObject(PrintMesh{}));
    ASSERT_TRUE(empty.read) << empty.problem;
    EXPECT_TRUE(empty.mesh.vertices.empty());
}

TEST(ThreeMfFiles, HostilePackagesAreRefusedWithTheirProblem)
{
    for (const Packages::HostileCase& c : Packages::hostileCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const MeshFileReading reading = readPackage(c.bytes);
        EXPECT_FALSE(reading.read);
        EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
        EXPECT_EQ(reading.problem.find('\n'), std::string::npos) << reading.problem;
        EXPECT_TRUE(reading.mesh.vertices.empty());
    }
}

TEST(ThreeMfFiles, EveryTruncatedPrefixIsRefused)
{
    for (const bool deflate : {true, false}) {
        const QByteArray bytes =
            Packages::package(Packages::model("<resources>" + Packages::meshObject(1, TestMeshes::tetrahedron()) +
                                              "</resources><build>" + item(1) + "</build>"),
                              deflate);
        for (qsizetype length = 0; length < bytes.size(); ++length) {
            const MeshFileReading reading = readPackage(bytes.left(length));
            EXPECT_FALSE(reading.read) << "prefix of " << length << " bytes";
            EXPECT_FALSE(reading.problem.empty());
        }
        EXPECT_TRUE(readPackage(bytes).read);
    }
}

TEST(ThreeMfFiles, BooleanResultRoundTripsBitForBit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    auto writeBytes = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString source =
        writeBytes("source.3mf", Packages::singleObject(TestMeshes::icosphere(2, 1.0), "unit=\"inch\""));
    const QString operand =
        writeBytes("operand.3mf", Packages::singleObject(TestMeshes::icosphere(2, 0.7, {0.9, 0.1, 0.2})));
    const MeshFileReading a = readMeshFile(source);
    const MeshFileReading b = readMeshFile(operand);
    ASSERT_TRUE(a.read && b.read) << a.problem << b.problem;

    McutServiceConfiguration configuration;
    configuration.isolated = false;
    const MeshBooleanResult result = McutMeshBooleanService(configuration).unite(a.mesh, b.mesh);
    ASSERT_EQ(result.error, MeshBooleanError::None) << result.message;

    const QString output = dir.filePath("union.3mf");
    ASSERT_EQ(writeMeshFile(output, result.mesh, MeshFileWriting{false, *a.unit}), "");
    const MeshFileReading back = readMeshFile(output);
    ASSERT_TRUE(back.read) << back.problem;
    expectSameBits(back.mesh, result.mesh);
    EXPECT_EQ(back.unit, LengthUnit::Inch);
    EXPECT_EQ(back.buildItems, 1u);

    // Doubles that text loses easily come back the same too.
    const QString awkward = dir.filePath("awkward.3mf");
    ASSERT_EQ(writeMeshFile(awkward, awkwardTetrahedron(), {}), "");
    const MeshFileReading awkwardBack = readMeshFile(awkward);
    ASSERT_TRUE(awkwardBack.read) << awkwardBack.problem;
    expectSameBits(awkwardBack.mesh, awkwardTetrahedron());
    EXPECT_EQ(awkwardBack.unit, LengthUnit::Millimeter);
}

TEST(ThreeMfFiles, WritingRefusesWhatThreeMfCannotHold)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath("out.3mf");
    PrintMesh pastTheVertices = TestMeshes::tetrahedron();
    pastTheVertices.triangles[1][2] = 4;
    PrintMesh notFinite = TestMeshes::tetrahedron();
    notFinite.vertices[3].z = std::nan("");
    EXPECT_NE(writeMeshFile(path, pastTheVertices, {}).find("past its vertices"), std::string::npos);
    EXPECT_NE(writeMeshFile(path, notFinite, {}).find("not finite"), std::string::npos);
    EXPECT_FALSE(QFile::exists(path));
}

namespace {

struct Parsed {
    std::string problem;
    PrintMesh mesh; // the first object's
};

// The model part fed to the parser in chunks of `chunk` bytes (0: whole).
Parsed parseModel(const std::string& text, std::size_t chunk)
{
    ThreeMfModelParser parser("3D/3dmodel.model");
    Parsed parsed;
    const std::size_t step = chunk == 0 ? text.size() + 1 : chunk;
    for (std::size_t at = 0; at < text.size() && parsed.problem.empty(); at += step)
        parsed.problem = parser.feed(std::string_view(text).substr(at, step));
    if (parsed.problem.empty())
        parsed.problem = parser.finish();
    if (parsed.problem.empty() && !parser.model().objects.empty())
        parsed.mesh = parser.model().objects.front().mesh;
    return parsed;
}

// A model whose vertex and triangle runs are written in every plain way the scanner takes
// (line ends of both kinds, single quotes, spaces around '=', attributes it ignores), or,
// with `prefix`, with every run element under a prefix, which only the XML reader reads.
// Both spell the same mesh on the same lines.
std::string runsModel(const PrintMesh& mesh, const std::string& badVertex, bool prefix)
{
    const std::string p = prefix ? "c:" : "";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<model unit=\"millimeter\" "
                       "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
                       "xmlns:c=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
                       "<resources><object id=\"1\"><mesh><" +
                       p + "vertices>\n";
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Point& point = mesh.vertices[v];
        text += " <" + p + "vertex x=\"" + Packages::exact(point.x) + "\"\r\n   y = '" + Packages::exact(point.y) +
                "' z=\" " + Packages::exact(point.z) + "\n\" extra=\"a\tb\"/>" + (v % 2 == 0 ? "\r\n" : "\n");
        if (v == 2)
            text += badVertex;
    }
    text += "</" + p + "vertices>\n<" + p + "triangles>";
    for (const Triangle& t : mesh.triangles)
        text += "\n  <" + p + "triangle v1=\"" + std::to_string(t[0]) + "\" v2=\"" + std::to_string(t[1]) + "\" v3=\"" +
                std::to_string(t[2]) + "\" pid='3' />";
    return text + "\n</" + p + "triangles></mesh></object></resources><build><item objectid=\"1\"/></build></model>\n";
}

} // namespace

// The vertex and triangle runs give the same mesh, bit for bit, and the same problems on
// the same lines, whether the run scanner or the XML reader reads them, and wherever the
// chunks of the inflating stream happen to end.
TEST(ThreeMfFiles, RunsReadTheSameByScannerAndReaderInAnyChunks)
{
    const PrintMesh mesh = awkwardTetrahedron();
    const std::vector<std::string> badVertices = {
        "",
        "<vertex x=\"one\" y=\"0\" z=\"0\"/>\n",
        "\n\n<vertex x=\"1\" y=\"2\"/>",
        "<vertex x=\"1\" y=\"2\" z=\"3\" x=\"4\"/>",
        "<!-- a comment in the run -->\r\n<vertex x=\"1e400\" y=\"0\" z=\"0\"/>",
        "<vertex x=\"1\" y=\"2\" z=\"&lol;\"/>",
        "\rtext\r<vertex x=\"1\" y=\"2\" z=\"3\"></vertex>",
    };
    for (std::size_t bad = 0; bad < badVertices.size(); ++bad) {
        SCOPED_TRACE(bad);
        std::string bySpelling = badVertices[bad];
        const std::string scanned = runsModel(mesh, bySpelling, false);
        for (std::size_t from = bySpelling.find("<vertex"); from != std::string::npos;
             from = bySpelling.find("<vertex", from + 3))
            bySpelling.insert(from + 1, "c:");
        for (std::size_t from = bySpelling.find("</vertex"); from != std::string::npos;
             from = bySpelling.find("</vertex", from + 3))
            bySpelling.insert(from + 2, "c:");
        const Parsed expected = parseModel(runsModel(mesh, bySpelling, true), 0);
        // The first and the last spellings hold no fault: text and a non-empty element
        // in a run are read, and the element adds a fifth vertex.
        const bool sound = bad == 0 || bad + 1 == badVertices.size();
        if (sound) {
            ASSERT_EQ(expected.problem, "");
            ASSERT_EQ(expected.mesh.vertices.size(), mesh.vertices.size() + bad / 6);
        } else {
            ASSERT_NE(expected.problem.find(" line "), std::string::npos) << expected.problem;
        }
        for (const std::size_t chunk : {0, 1, 2, 3, 5, 16, 100}) {
            SCOPED_TRACE(chunk);
            const Parsed parsed = parseModel(scanned, chunk);
            EXPECT_EQ(parsed.problem, expected.problem);
            if (sound)
                expectSameBits(parsed.mesh, expected.mesh);
        }
    }

    // A corner past the vertices on the last triangle's line (three lines per vertex from
    // line 4, then the end of the vertices, the start of the triangles, one per line).
    for (const bool prefix : {false, true}) {
        std::string pastTheVertices = runsModel(mesh, "", prefix);
        pastTheVertices.replace(pastTheVertices.rfind("v3=\"3\""), 6, "v3=\"4\"");
        for (const std::size_t chunk : {0, 1, 7}) {
            const Parsed parsed = parseModel(pastTheVertices, chunk);
            EXPECT_EQ(parsed.problem, "3D/3dmodel.model line 21: triangle v3 4 is past the 4 vertices of object 1");
        }
    }
}

// Blocks deflated apart and joined are one deflate stream: it inflates to the bytes in one
// go, whatever the bytes' length against the block's, and its CRC is the bytes'.
TEST(ThreeMfFiles, BlocksDeflatedApartInflateAsOneStream)
{
    std::string text;
    for (int k = 0; text.size() < 10000; ++k)
        text += "<vertex x=\"" + std::to_string(k * 0.37) + "\" y=\"1\" z=\"-2\"/>\n";
    constexpr std::size_t block = 1000;
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 7 * block + 3}) {
        SCOPED_TRACE(length);
        const std::string_view bytes = std::string_view(text).substr(0, length);
        const DeflatedBlocks deflated = deflateInBlocks(bytes, 1, block);
        ASSERT_EQ(deflated.problem, "");
        EXPECT_EQ(deflated.blocks.size(), std::max<std::size_t>(1, (length + block - 1) / block));
        std::string stream;
        for (const DeflatedBlock& piece : deflated.blocks)
            stream += piece.bytes();
        EXPECT_EQ(stream.size(), deflated.deflatedBytes);
        EXPECT_EQ(deflated.crc, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(length)));

        z_stream inflater{};
        ASSERT_EQ(inflateInit2(&inflater, -MAX_WBITS), Z_OK);
        std::string inflated(length + 16, '\0');
        inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
        inflater.avail_in = static_cast<uInt>(stream.size());
        inflater.next_out = reinterpret_cast<Bytef*>(inflated.data());
        inflater.avail_out = static_cast<uInt>(inflated.size());
        EXPECT_EQ(inflate(&inflater, Z_FINISH), Z_STREAM_END); // one final block, at the very end
        EXPECT_EQ(inflater.avail_in, 0u);
        inflated.resize(inflated.size() - inflater.avail_out);
        inflateEnd(&inflater);
        EXPECT_EQ(inflated, bytes);
    }
}

// A package whose model spans many deflated blocks reads back bit for bit, and other zip
// readers (Python's zipfile, Info-ZIP's unzip) check every entry's CRC and find it whole.
TEST(ThreeMfFiles, PackagesDeflatedInBlocksReadEverywhere)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath("sphere.3mf");
    const PrintMesh mesh = TestMeshes::translated(TestMeshes::icosphere(6, 1.0 / 3.0), {0.1, -2.0 / 7.0, 1e-5});
    ASSERT_EQ(writeMeshFile(path, mesh, {}), "");
    const MeshFileReading back = readMeshFile(path);
    ASSERT_TRUE(back.read) << back.problem;
    expectSameBits(back.mesh, mesh);

    const QString python = QStandardPaths::findExecutable("python3");
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (python.isEmpty() && unzip.isEmpty())
        GTEST_SKIP() << "neither python3 nor unzip is installed";
    if (!python.isEmpty()) {
        QProcess process;
        process.start(python, {"-c",
                               "import sys, zipfile\n"
                               "z = zipfile.ZipFile(sys.argv[1])\n"
                               "assert z.testzip() is None\n"
                               "print(len(z.read('3D/3dmodel.model')))",
                               path});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_GT(process.readAllStandardOutput().trimmed().toULongLong(), 2u * (1u << 20));
    }
    if (!unzip.isEmpty()) {
        QProcess process;
        process.start(unzip, {"-tq", path});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    }
}
