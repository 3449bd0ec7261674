// The mesh-boolean command as a user runs it: real processes, real files, the real worker
// beside it. Every JSON report is checked field by field against what the library itself
// computes for the same files.

#include "cli/linked_backend.h"
#include "cli/report_channel.h"
#include "mesh_files/length_conversion.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"

#include "cli/json_writer.h"

#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "support/pipeline_run.h"
#include "support/test_backend.h"
#include "support/test_meshes.h"
#include "support/three_mf_packages.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// PrintTo is declared inside Qt's namespace, the namespace QString belongs to, so that GoogleTest
// finds it by argument-dependent lookup when it prints the operands of a failed comparison.
// Without it, a QString mismatch would print as an opaque dump of the object's bytes.
QT_BEGIN_NAMESPACE
// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace ZedirOruveved;

namespace {

// Root of the shipped example meshes, taken from a build-time macro. Every example path below is
// built by appending a name such as "/cube.off" to it.
const QString examples = QStringLiteral(MORVANE_EXAMPLES_DIR);

// Outcome of one run of the command. Both streams are captured in full and compared after the
// process has ended.
struct CliRun {
    // Stays -1 when the process timed out or did not end by a normal exit. No expected code (0 to
    // 5) is negative, so such a run fails every exit-code check.
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Runs the built mesh-boolean program, whose path comes from a build macro, with the given
// arguments and blocks until it ends. QProcess buffers both streams while the process runs, so
// they are read only once it has finished.
CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(MESH_BOOLEAN_PROGRAM));
    process.setArguments(arguments);
    process.start();
    CliRun run;
    // Allows up to 120 s, because some cases run real Booleans in a separate worker. On a timeout
    // the run is counted as a failure and returned with exit code -1 and empty streams.
    if (!process.waitForFinished(120000)) {
        // Kills the child and then waits a further 3 s, so the process is gone before the QProcess
        // object is destroyed.
        process.kill();
        process.waitForFinished(3000);
        ADD_FAILURE() << "mesh-boolean did not finish: " << arguments.join(' ').toStdString();
        return run;
    }
    // After a crash, QProcess's exitCode carries no meaning, so only a normal exit lends its code.
    // Anything else becomes -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Parses the whole standard output as one JSON document. On a parse error it records a failure
// that shows the text, and it still returns document.object(), which is empty for an invalid
// document. Later field checks then fail without crashing.
QJsonObject parseJson(const CliRun& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.standardOutput.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.standardOutput.toStdString();
    return document.object();
}

// Maps a MeshIssueKind to the name the JSON report uses by indexing with the enum's integer value.
// The array's order must therefore follow the enum's declaration order exactly.
const char* issueKindName(MeshIssueKind kind)
{
    static const char* const names[] = {"NonFiniteVertex", "InvalidIndex",    "DegenerateTriangle", "DuplicateTriangle",
                                        "BoundaryEdge",    "NonManifoldEdge", "NonManifoldVertex",  "SelfIntersection"};
    return names[static_cast<int>(kind)];
}

// JSON has no NaN or infinity, so the report writes those as the strings "NaN", "Infinity" and
// "-Infinity". Every finite value must be a JSON number that compares exactly equal to the
// library's double.
void expectNumber(const QJsonValue& value, double expected, const char* field)
{
    SCOPED_TRACE(field);
    // NaN is tested first because it is neither finite nor infinite. For example, a NaN signed
    // volume from a mesh with a non-finite vertex must appear as the text "NaN".
    if (std::isnan(expected)) {
        EXPECT_EQ(value.toString(), "NaN");
    } else if (std::isinf(expected)) {
        EXPECT_EQ(value.toString(), expected > 0 ? "Infinity" : "-Infinity");
    } else {
        // ASSERT inside a void helper only ends this helper, so the caller goes on to its next
        // field.
        ASSERT_TRUE(value.isDouble());
        // Doubles are written so that they read back to the very same value.
        EXPECT_EQ(value.toDouble(), expected);
    }
}

// A point is written as a JSON array of exactly three numbers, x, y, z. Each coordinate is checked
// under its own trace label, so a failure names the axis.
void expectPoint(const QJsonValue& value, const Point& expected)
{
    const QJsonArray array = value.toArray();
    ASSERT_EQ(array.size(), 3);
    expectNumber(array[0], expected.x, "x");
    expectNumber(array[1], expected.y, "y");
    expectNumber(array[2], expected.z, "z");
}

// Every field of the analysis, by its own name, with nothing left over.
void expectAnalysis(const QJsonObject& json, const MeshAnalysisResult& expected)
{
    // The thirteen counters of MeshAnalysisResult, each under the JSON key the report uses for it.
    const std::pair<const char*, std::uint64_t> counts[] = {
        {"vertexCount", expected.vertexCount},
        {"triangleCount", expected.triangleCount},
        {"nonFiniteVertices", expected.nonFiniteVertices},
        {"invalidTriangles", expected.invalidTriangles},
        {"degenerateTriangles", expected.degenerateTriangles},
        {"duplicateTriangles", expected.duplicateTriangles},
        {"boundaryEdges", expected.boundaryEdges},
        {"nonManifoldEdges", expected.nonManifoldEdges},
        {"nonManifoldVertices", expected.nonManifoldVertices},
        {"selfIntersections", expected.selfIntersections},
        {"components", expected.components},
        {"intersectionCandidates", expected.intersectionCandidates},
        {"intersectionTests", expected.intersectionTests},
    };
    for (const auto& [key, value] : counts) {
        // Qt reports every JSON number as isDouble, so this only checks that the field is a number
        // and not a string, a boolean or a missing value.
        ASSERT_TRUE(json.value(key).isDouble()) << key;
        // toInteger(-1) yields -1 for anything that is not a whole number. The counts are
        // unsigned, so that default can never match by accident.
        EXPECT_EQ(json.value(key).toInteger(-1), static_cast<qint64>(value)) << key;
    }
    // The four boolean findings must be real JSON booleans, not 0/1 numbers or strings.
    const std::pair<const char*, bool> flags[] = {
        {"verticesFinite", expected.verticesFinite},
        {"indicesValid", expected.indicesValid},
        {"orientationConsistent", expected.orientationConsistent},
        {"resourceLimitExceeded", expected.resourceLimitExceeded},
    };
    for (const auto& [key, value] : flags) {
        ASSERT_TRUE(json.value(key).isBool()) << key;
        EXPECT_EQ(json.value(key).toBool(), value) << key;
    }
    const QJsonObject bounds = json.value("bounds").toObject();
    // QJsonObject keeps its keys sorted, which is why the expected list is alphabetical. The
    // comparison also rules out any extra key in the bounds object.
    EXPECT_EQ(bounds.keys(), (QStringList{"maximum", "minimum", "valid"}));
    expectPoint(bounds.value("minimum"), expected.bounds.minimum);
    expectPoint(bounds.value("maximum"), expected.bounds.maximum);
    EXPECT_EQ(bounds.value("valid").toBool(), expected.bounds.valid);
    expectNumber(json.value("signedVolume"), expected.signedVolume, "signedVolume");
    expectNumber(json.value("volume"), expected.volume, "volume");

    // The issue list must match the library's list in length and, entry by entry, in order, kind
    // and both indices. Callers therefore pass reports whose findings are all listed, either
    // because they are few or because --all-issues was given.
    const QJsonArray issues = json.value("issues").toArray();
    ASSERT_EQ(static_cast<std::size_t>(issues.size()), expected.issues.size());
    for (qsizetype i = 0; i < issues.size(); ++i) {
        const QJsonObject issue = issues[i].toObject();
        EXPECT_EQ(issue.value("kind").toString().toStdString(), issueKindName(expected.issues[i].kind))
            << "issue " << i;
        EXPECT_EQ(issue.value("first").toInteger(-1), static_cast<qint64>(expected.issues[i].first)) << "issue " << i;
        EXPECT_EQ(issue.value("second").toInteger(-1), static_cast<qint64>(expected.issues[i].second)) << "issue " << i;
    }
    // Any list that reaches this helper is complete, so the truncation flag must be present and
    // false.
    ASSERT_TRUE(json.value("issuesTruncated").isBool());
    EXPECT_FALSE(json.value("issuesTruncated").toBool());
    // 22 keys in total: 13 counts, 4 flags, bounds, signedVolume, volume, issues and
    // issuesTruncated. A field added to the report without a check here makes this count fail.
    EXPECT_EQ(json.size(), 22) << "every field of the analysis, whether the list is cut, and no other";
}

// The reference analysis. It reads the file with the same reader the command uses and analyses it
// with default options, so the command's JSON can be compared with it field by field.
MeshAnalysisResult libraryAnalysis(const QString& path)
{
    const MeshFileReading reading = readMeshFile(path);
    EXPECT_TRUE(reading.read) << reading.problem;
    return analyzeSource(reading.mesh, MeshAnalysisOptions{});
}

// Writes a mesh into the temporary folder under the given name and returns the full path.
// writeMeshFile returns an empty text on success, so any other text is shown as the failure. The
// path is returned even when writing failed.
QString writeMesh(const QTemporaryDir& folder, const char* name, const PrintMesh& mesh)
{
    const QString path = QDir(folder.path()).filePath(QLatin1String(name));
    EXPECT_EQ(writeMeshFile(path, mesh, {}), "");
    return path;
}

// The unit cube without its top, so four open edges at z = 1, plus one loose triangle
// that pierces bottom triangle 0 from below.
PrintMesh openAndPiercedBox()
{
    // Starts from the open box and appends the piercing triangle after its faces, so the box's own
    // triangle numbers, bottom triangle 0 among them, stay unchanged.
    PrintMesh mesh = TestMeshes::openBox();
    // The new triangle's corners are numbered from the old vertex count, so they refer to the
    // three vertices appended next and to none of the box's own.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    // This corner lies at z = -0.5 and the other two at z = 0.5, so the triangle crosses the z = 0
    // plane of the box's bottom.
    mesh.vertices.push_back({0.7, 0.2, -0.5});
    mesh.vertices.push_back({0.8, 0.3, 0.5});
    mesh.vertices.push_back({0.6, 0.1, 0.5});
    mesh.triangles.push_back({base, base + 1, base + 2});
    return mesh;
}

using Rgb = std::array<int, 3>;

// One face of a marked PLY: the three vertex indices of its corners and the RGB colour given on
// the face line.
struct MarkedFace {
    std::array<std::size_t, 3> corners{};
    Rgb colour{};
};

// The colours of a marked PLY: one per vertex and one per face, with the faces' corners.
struct MarkedPly {
    // One colour per vertex line, in file order, so an index from a face line addresses this
    // vector directly.
    std::vector<Rgb> vertexColours;
    std::vector<MarkedFace> faces;
};

// A minimal reader for the ASCII PLY that --mark writes. The header is scanned only for the vertex
// and face counts up to "end_header". Each vertex line must hold six words, with the colour in the
// last three. Each face line must hold seven words: a leading word, three corner indices and three
// colour values. A malformed line is recorded and skipped, so the count checks at the end then
// fail as well.
MarkedPly readMarkedPly(const QString& path)
{
    QFile file(path);
    // Text mode turns Windows line ends into '\n', so the split below works whichever line ending
    // the file uses.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // SkipEmptyParts drops blank lines and the empty piece after the final newline, so every
    // element of lines is a real header or body line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    qsizetype line = 0;
    std::size_t vertices = 0;
    std::size_t faces = 0;
    for (; line < lines.size() && lines[line] != "end_header"; ++line) {
        const QStringList words = lines[line].split(' ');
        if (words.size() == 3 && words[0] == "element" && words[1] == "vertex")
            vertices = words[2].toULongLong();
        if (words.size() == 3 && words[0] == "element" && words[1] == "face")
            faces = words[2].toULongLong();
    }
    // Steps past "end_header". If the header never ended, line is already past the end and both
    // body loops read nothing.
    ++line;
    MarkedPly ply;
    // Stops at the declared count or at the end of the text, whichever comes first. A short file
    // then shows up as a size mismatch rather than as a read past the end.
    for (std::size_t vertex = 0; vertex < vertices && line < lines.size(); ++vertex, ++line) {
        const QStringList words = lines[line].split(' ');
        EXPECT_EQ(words.size(), 6) << lines[line].toStdString();
        if (words.size() == 6)
            ply.vertexColours.push_back({words[3].toInt(), words[4].toInt(), words[5].toInt()});
    }
    for (std::size_t face = 0; face < faces && line < lines.size(); ++face, ++line) {
        const QStringList words = lines[line].split(' ');
        EXPECT_EQ(words.size(), 7) << lines[line].toStdString();
        if (words.size() == 7)
            ply.faces.push_back({{words[1].toULongLong(), words[2].toULongLong(), words[3].toULongLong()},
                                 {words[4].toInt(), words[5].toInt(), words[6].toInt()}});
    }
    EXPECT_EQ(ply.vertexColours.size(), vertices);
    EXPECT_EQ(ply.faces.size(), faces);
    return ply;
}

// The colour the marked file gives clean faces and the mesh's own vertices. expectMarkedColours
// tells marked from clean faces by comparing with it.
const Rgb grey{190, 190, 190};

// Every face of the marked file has the expected colour, and a viewer that colours by
// vertex sees the same: a marked face's corners are its own and carry its colour, a clean
// face keeps the mesh's own (grey) vertices.
void expectMarkedColours(const MarkedPly& ply, const PrintMesh& mesh, const std::vector<Rgb>& expected)
{
    // expected holds one colour per face of the mesh, in face order, so the marked file must keep
    // every face in its place.
    ASSERT_EQ(ply.faces.size(), expected.size());
    // The marked file keeps the mesh's own vertices first and appends the extra corners of marked
    // faces after them.
    ASSERT_GE(ply.vertexColours.size(), mesh.vertices.size());
    // Counts how often each vertex is used as a face corner, so that the vertices owned by a
    // marked face can be checked for sharing.
    std::vector<int> uses(ply.vertexColours.size(), 0);
    for (std::size_t face = 0; face < expected.size(); ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        EXPECT_EQ(ply.faces[face].colour, expected[face]);
        for (int corner = 0; corner < 3; ++corner) {
            const std::size_t vertex = ply.faces[face].corners[corner];
            ASSERT_LT(vertex, ply.vertexColours.size());
            EXPECT_EQ(ply.vertexColours[vertex], expected[face]);
            // A corner below the mesh's vertex count is one of the mesh's own grey vertices, and
            // that must happen exactly when the face is clean. For example, in the pierced box
            // face 0 is red, so all three of its corners must be appended vertices.
            EXPECT_EQ(vertex < mesh.vertices.size(), expected[face] == grey);
            uses[vertex] += 1;
            // Only appended vertices must be used once. The mesh's own vertices are shared by many
            // clean faces.
            if (vertex >= mesh.vertices.size()) {
                EXPECT_EQ(uses[vertex], 1) << "a marked face's corners are its own";
            }
        }
    }
}

// A mesh whose edge-connected pieces are `count` loose triangles: three open edges each.
PrintMesh looseTriangles(std::uint32_t count)
{
    // Triangle k spans x from 2k to 2k + 1, so each lies a unit apart from the next and shares no
    // vertex or edge with it. Its corners are vertices 3k, 3k + 1 and 3k + 2. For 12 triangles
    // that gives 36 vertices and 36 open edges.
    PrintMesh mesh;
    for (std::uint32_t k = 0; k < count; ++k) {
        const double x = 2.0 * k;
        mesh.vertices.insert(mesh.vertices.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        mesh.triangles.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    return mesh;
}

// Swapping the second and third corners reverses a triangle's winding and keeps its first corner.
// The mesh is taken by value, so the caller's mesh is left unchanged. Every face number must be a
// valid triangle index.
PrintMesh withReversedFaces(PrintMesh mesh, std::initializer_list<std::size_t> faces)
{
    for (const std::size_t face : faces)
        std::swap(mesh.triangles[face][1], mesh.triangles[face][2]);
    return mesh;
}

} // namespace

// Runs --help and --version as separate processes. Both must exit 0 and print everything to
// standard output.
TEST(CommandLine, HelpListsTheExitCodesAndVersionNamesTheBackend)
{
    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Each fragment must appear somewhere in the help text: the exit codes, the options, the
    // operand limits, the unit, the JSON role names and a sample command.
    for (const char* text :
         {"Exit codes:", "0  success", "1  refused", "2  the command line is wrong", "3  an input file",
          "4  an output file", "5  unexpected failure", "128 + N", "--in-process", "--mark",
          // what a Boolean accepts, the units, the roles and examples
          "one closed shell", "at most 50,000 triangles and 150,000 vertices in total", "at most 30 s",
          "at most 100,000 triangles and 300,000 vertices: a larger result is refused", "millimetres", "\"source\"",
          "\"additive\"", "\"passage\"", "mesh-boolean difference part.stl"})
        EXPECT_TRUE(help.standardOutput.contains(QLatin1String(text))) << text;
    const CliRun version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version text must carry the same identity the library's service reports, so the program
    // and the library cannot be told apart by it.
    EXPECT_TRUE(version.standardOutput.contains(McutMeshBooleanService().versionIdentity()));
    // Which implementation stands behind the service's unchanged identity.
    EXPECT_TRUE(version.standardOutput.contains(linkedBackendDescription() + "\n"));
#ifdef MORVANE_SYSTEM_MCUT
    // With a system MCUT, the line must read "system MCUT", a version word, then an absolute path
    // in parentheses that contains libmcut.
    EXPECT_TRUE(version.standardOutput.contains(QRegularExpression("system MCUT \\S+ \\(/\\S*libmcut")))
        << version.standardOutput.toStdString();
#else
    EXPECT_TRUE(version.standardOutput.contains("bundled exact engine")) << version.standardOutput.toStdString();
#endif
}

// For each file, the program's exit code, verdict and analysis must be what the library computes
// from the same file.
TEST(CommandLine, AnalyzeJsonIsTheLibrarysAnalysisFieldByField)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PrintMesh nonFinite = TestMeshes::tetrahedron();
    // A NaN coordinate makes the analysis report a non-finite vertex and a NaN volume. The NaN
    // volume goes through the "NaN" string path of expectNumber.
    nonFinite.vertices[1].x = std::nan("");
    const QString files[] = {
        examples + "/cube.off",
        examples + "/sphere.ply",
        examples + "/cylinder.obj",
        writeMesh(folder, "pierced.off", openAndPiercedBox()),
        writeMesh(folder, "nan.ply", nonFinite),
    };
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const MeshAnalysisResult expected = libraryAnalysis(path);
        // The library's own verdict on the analysis. It decides the expected exit code: 0 when
        // accepted, 1 when refused.
        const MeshValidationResult verdict = validateBooleanOperand(expected);
        const CliRun run = runCli({"analyze", path, "--json"});
        EXPECT_EQ(run.exitCode, verdict.code == MeshValidationCode::Accepted ? 0 : 1);
        // An analysis writes nothing to the error stream, even when the mesh is refused.
        EXPECT_EQ(run.standardError, "");
        const QJsonObject report = parseJson(run);
        expectAnalysis(report.value("analysis").toObject(), expected);
        const QJsonObject validation = report.value("validation").toObject();
        EXPECT_EQ(validation.value("message").toString().toStdString(), verdict.message);
        EXPECT_EQ(validation.value("code").toString() == "Accepted", verdict.code == MeshValidationCode::Accepted);
        const QJsonObject timings = report.value("timings").toObject();
        // The timings object must hold exactly these three sorted keys. The total must include the
        // analysis time.
        EXPECT_EQ(timings.keys(), (QStringList{"analysis", "read", "total"}));
        EXPECT_GE(timings.value("total").toDouble(), timings.value("analysis").toDouble());
    }
    // The names of the verdicts and of the split faces, where the examples show them.
    const QJsonObject cylinder = parseJson(runCli({"analyze", examples + "/cylinder.obj", "--json"}));
    // The cylinder example holds faces with more than three corners. The report counts the 34 that
    // were split into triangles.
    EXPECT_EQ(cylinder.value("input").toObject().value("splitFaces").toInteger(), 34);
    EXPECT_EQ(cylinder.value("validation").toObject().value("code").toString(), "Accepted");
    const QJsonObject pierced = parseJson(runCli({"analyze", QDir(folder.path()).filePath("pierced.off"), "--json"}));
    // The open, pierced box is judged "Open" even though it also self-intersects, so the verdict
    // names one failed rule and not the last.
    EXPECT_EQ(pierced.value("validation").toObject().value("code").toString(), "Open");
}

// The flags --no-box-index and --max-tests must reach the analysis as the options disableBoxIndex
// and maximumIntersectionTests. The program's report must then equal the library's analysis made
// with the same options.
TEST(CommandLine, AnalyzeOptionsReachTheAnalysis)
{
    const QString sphere = examples + "/sphere.ply";
    const MeshFileReading reading = readMeshFile(sphere);
    ASSERT_TRUE(reading.read);
    MeshAnalysisOptions options;
    options.maximumIntersectionTests = 5;
    options.disableBoxIndex = true;
    const MeshAnalysisResult expected = analyzeSource(reading.mesh, options);
    // Precondition: with only five exact tests allowed, the sphere must exceed the limit, or the
    // case would show nothing.
    ASSERT_TRUE(expected.resourceLimitExceeded) << "the sphere needs more than five exact tests";
    const CliRun run = runCli({"analyze", sphere, "--json", "--no-box-index", "--max-tests", "5"});
    // A limit hit while analysing makes the mesh refused, with exit 1 and the verdict
    // AnalysisLimitExceeded.
    EXPECT_EQ(run.exitCode, 1);
    const QJsonObject report = parseJson(run);
    expectAnalysis(report.value("analysis").toObject(), expected);
    EXPECT_EQ(report.value("validation").toObject().value("code").toString(), "AnalysisLimitExceeded");
}

// The plain-text report pads its columns, so every pattern allows one or more spaces between a
// label and its value.
TEST(CommandLine, AnalyzeTextGivesTheVerdictAndTheFindings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const CliRun cube = runCli({"analyze", examples + "/cube.off"});
    EXPECT_EQ(cube.exitCode, 0);
    EXPECT_TRUE(cube.standardOutput.contains(QRegularExpression("verdict +accepted")));
    EXPECT_TRUE(cube.standardOutput.contains(QRegularExpression("findings +none")));
    // The newline after 12 keeps a count such as 120 from matching.
    EXPECT_TRUE(cube.standardOutput.contains(QRegularExpression("triangles +12\n")));

    // The open box written as STL must be refused as open. The report lists its open edges,
    // starting with the edge from vertex 4 to vertex 5.
    const CliRun open = runCli({"analyze", writeMesh(folder, "open.stl", TestMeshes::openBox())});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_TRUE(open.standardOutput.contains("rejected (Open): mesh is open")) << open.standardOutput.toStdString();
    EXPECT_TRUE(open.standardOutput.contains("4 open edges: edge 4-5")) << open.standardOutput.toStdString();
    EXPECT_EQ(open.standardError, "");
}

// Crossings whose ends all lie on edges (grid-aligned cubes, a dent pushed through a
// fan-split bottom, mirror-image spheres) are self-intersections, and the way forward is
// repair, not --shells; a Boolean refuses such an operand before the worker and offers
// --repair.
TEST(CommandLine, CrossingsOnEdgesAreRefusedAsSelfIntersectingWithRepairOffered)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const PrintMesh sphere = TestMeshes::icosphere(3, 10.0);
    // Three meshes whose crossings run along edges: two overlapping boxes stored as one mesh, a
    // dented box, and two spheres of radius 10 whose centres are 8 apart, so their surfaces cross.
    const QString files[] = {
        writeMesh(
            folder, "overlap2.off",
            TestMeshes::combined(TestMeshes::box({0, 0, 0}, {10, 10, 10}), TestMeshes::box({5, 5, 5}, {15, 15, 15}))),
        writeMesh(folder, "dent.stl", TestMeshes::dentedBox({0, 0, 0}, {10, 10, 10}, 0.5)),
        writeMesh(folder, "mirrored.obj", TestMeshes::combined(sphere, TestMeshes::translated(sphere, {8, 0, 0}))),
    };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // Each is analysed alone. The verdict must be SelfIntersecting, with a hint that offers
        // the repair command and never --shells.
        const CliRun run = runCli({"analyze", file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardOutput.contains("rejected (SelfIntersecting): mesh self-intersects"))
            << run.standardOutput.toStdString();
        EXPECT_TRUE(run.standardOutput.contains(QRegularExpression("try +mesh-boolean repair ")))
            << run.standardOutput.toStdString();
        EXPECT_FALSE(run.standardOutput.contains("--shells")) << run.standardOutput.toStdString();
    }

    // A box from z = 8 to 12 over the dented box, so a union with it would have real work to do.
    const QString cube = writeMesh(folder, "cube.off", TestMeshes::box({2, 2, 8}, {8, 8, 12}));
    // files[1] is the dented box. The union must be refused on its analysis alone, before any
    // Boolean, with exit 1.
    const CliRun united = runCli({"union", files[1], cube, "-o", QDir(folder.path()).filePath("out.stl")});
    EXPECT_EQ(united.exitCode, 1) << united.standardOutput.toStdString();
    EXPECT_TRUE(united.standardOutput.contains("mesh self-intersects")) << united.standardOutput.toStdString();
    EXPECT_TRUE(united.standardOutput.contains("--repair")) << united.standardOutput.toStdString();
    // A refused Boolean writes no output file at all.
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("out.stl")));
}

TEST(CommandLine, MarkColoursTheOpenEdgeAndTheSelfIntersection)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const PrintMesh mesh = openAndPiercedBox();
    const QString input = writeMesh(folder, "pierced.obj", mesh);
    const QString marked = QDir(folder.path()).filePath("marked.ply");
    const CliRun run = runCli({"analyze", input, "--mark", marked});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardOutput.contains("red: self-intersecting")) << run.standardOutput.toStdString();
    EXPECT_TRUE(run.standardOutput.contains("blue: on an open edge"));

    // The marking colours, in RGB, that readMarkedPly reads from the face lines.
    const Rgb red{220, 30, 30}, blue{30, 90, 230};
    // The piercing triangle is the last face, since openAndPiercedBox appends it after the box's
    // faces.
    const std::size_t loose = mesh.triangles.size() - 1;
    std::vector<Rgb> expected;
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        // Counts a box face's corners that lie at z = 1. A side triangle with two such corners has
        // an edge along the missing top, so that edge is open. The loose triangle is left out of
        // the count.
        int cornersOnTop = 0;
        for (const std::uint32_t corner : mesh.triangles[face])
            cornersOnTop += face != loose && mesh.vertices[corner].z == 1.0;
        // The pierced bottom triangle and the piercing one are red (the loose triangle is
        // open too, but the crossing comes first); the side triangles along the missing
        // top are blue; the rest are clean.
        expected.push_back((face == 0 || face == loose) ? red : cornersOnTop == 2 ? blue : grey);
    }
    // Checks the face colours, the sharing of vertices and the colours a per-vertex viewer would
    // see, against the expected colour of each face.
    expectMarkedColours(readMarkedPly(marked), mesh, expected);
    // The marked file is a mesh file like any other: the mesh's own vertices keep their
    // indices, and every face its place and its corners' positions.
    const MeshFileReading reading = readMeshFile(marked);
    // The marked PLY must also read back through the ordinary mesh reader.
    ASSERT_TRUE(reading.read) << reading.problem;
    ASSERT_EQ(reading.mesh.triangles.size(), mesh.triangles.size());
    ASSERT_GE(reading.mesh.vertices.size(), mesh.vertices.size());
    // The mesh's own vertices must come first and keep their positions, so their indices still
    // mean the same points.
    EXPECT_TRUE(std::equal(mesh.vertices.begin(), mesh.vertices.end(), reading.mesh.vertices.begin()));
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        for (int corner = 0; corner < 3; ++corner) {
            // Marked faces point at appended copies of their corners. Comparing positions rather
            // than indices confirms that each corner still sits at the same point.
            EXPECT_EQ(reading.mesh.vertices[reading.mesh.triangles[face][corner]],
                      mesh.vertices[mesh.triangles[face][corner]])
                << "face " << face;
        }
    }
}

TEST(CommandLine, BooleansOnTheExamplesMatchTheLibraryInProcess)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString cube = examples + "/cube.off";
    // One Boolean run: the command, the operand file appended to the examples folder, the output
    // name written into the temporary folder, and whether --in-process is added.
    struct Case {
        const char* command;
        const char* operand;
        const char* output;
        bool inProcess;
    };
    // Union and difference run in the isolated worker. The difference runs a second time in
    // process, so both paths must give the library's mesh.
    for (const Case& c : {Case{"union", "/sphere.ply", "union.off", false},
                          Case{"difference", "/cylinder.obj", "difference.ply", false},
                          Case{"difference", "/cylinder.obj", "difference-in-process.off", true}}) {
        SCOPED_TRACE(std::string(c.command) + " " + c.output);
        const QString operandPath = examples + c.operand;
        const QString output = QDir(folder.path()).filePath(QLatin1String(c.output));
        QStringList arguments{c.command, cube, operandPath, "-o", output, "--json"};
        if (c.inProcess)
            arguments << "--in-process";
        const CliRun run = runCli(arguments);
        // Shows both streams on failure, because the refusal text goes to standard output and
        // other errors go to the error stream.
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString() << run.standardOutput.toStdString();
        // In process, whatever the backend prints lands on the standard error stream.
        if (!c.inProcess) {
            EXPECT_EQ(run.standardError, "");
        }

        const MeshFileReading source = readMeshFile(cube);
        const MeshFileReading operand = readMeshFile(operandPath);
        // The expected result comes from the test pipeline run on the same two files, with
        // difference chosen by the command name.
        const bool subtract = std::string(c.command) == "difference";
        const MeshBooleanResult expected = TestPipeline::run(subtract, source.mesh, operand.mesh);
        ASSERT_EQ(expected.error, MeshBooleanError::None) << expected.message;

        const QJsonObject report = parseJson(run);
        EXPECT_EQ(report.value("command").toString(), c.command);
        // "isolated" is true exactly when --in-process was not given.
        EXPECT_EQ(report.value("isolated").toBool(), !c.inProcess);
        EXPECT_EQ(report.value("error").toString(), "None");
        // errorValue is the numeric code of the error. For a success it is 0.
        EXPECT_EQ(report.value("errorValue").toInt(-1), 0);
        EXPECT_EQ(report.value("message").toString().toStdString(), expected.message);
        expectAnalysis(report.value("sourceAnalysis").toObject(), expected.sourceAnalysis);
        expectAnalysis(report.value("operandAnalysis").toObject(), expected.operandAnalysis);
        expectAnalysis(report.value("resultAnalysis").toObject(), expected.resultAnalysis);
        const QJsonArray inputs = report.value("inputs").toArray();
        ASSERT_EQ(inputs.size(), 2);
        // inputs[1] is the operand. The cylinder has 34 faces split into triangles and the sphere
        // has none.
        EXPECT_EQ(inputs[1].toObject().value("splitFaces").toInteger(), subtract ? 34 : 0);
        EXPECT_TRUE(report.value("output").toObject().value("written").toBool());
        // A Boolean's timings hold exactly these four keys, with a write time in place of the
        // analysis time that analyze reports.
        EXPECT_EQ(report.value("timings").toObject().keys(), (QStringList{"boolean", "read", "total", "write"}));

        // The written file holds exactly the library's result mesh.
        const MeshFileReading written = readMeshFile(output);
        ASSERT_TRUE(written.read) << written.problem;
        // Reading the written file back must give exactly the library's result mesh. The exact
        // equality covers both the .off and the .ply output.
        EXPECT_EQ(written.mesh, expected.mesh);
    }
}

TEST(CommandLine, BooleanTextReportsOperandsOutcomeAndResult)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString output = QDir(folder.path()).filePath("difference.stl");
    // The text report of an isolated difference, without --json. The exit code must be 0 and the
    // output must exist afterwards.
    const CliRun run = runCli({"difference", examples + "/cube.off", examples + "/cylinder.obj", "-o", output});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QString& text = run.standardOutput;
    EXPECT_TRUE(text.startsWith("difference of ")) << text.toStdString();
    EXPECT_TRUE(text.contains("in the isolated worker"));
    // The source row gives the file name, three counts and the verdict on one line. The counts are
    // matched as literal numbers.
    EXPECT_TRUE(text.contains(QRegularExpression("source +\\S*cube.off +8 +12 +8 +accepted")));
    // In a difference the operand's role is "passage". The row also notes how many faces were
    // split into triangles.
    EXPECT_TRUE(
        text.contains(QRegularExpression("passage +\\S*cylinder.obj \\(34 faces split into triangles\\) +64 +")));
    EXPECT_TRUE(text.contains(QRegularExpression("outcome +succeeded")));
    EXPECT_TRUE(text.contains(QRegularExpression("written +" + QRegularExpression::escape(output))));
    EXPECT_TRUE(QFile::exists(output));
}

// A print job as a user runs it, in millimetres: a 200 mm ball drilled through by a 10 mm
// cylinder, written as binary STL (floats), that STL analysed and accepted, then united
// with a base plate in the worker. The drilled ball's float-rounded vertex fans once made
// the analysis refuse the tool's own output.
TEST(CommandLine, DrilledModelWrittenAsStlIsAcceptedAndUnitedWithAPlate)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    // The ball, the drill and the plate are written as OFF. Only the difference result goes
    // through binary STL's float coordinates.
    const QString ball = writeMesh(folder, "ball.off", TestMeshes::uvSphere(30, 60, 100));
    const QString drill = writeMesh(folder, "drill.off", TestMeshes::cylinder(48, 5, -120, 120, {3, 2, 0}));
    const QString plate = writeMesh(folder, "plate.off", TestMeshes::box({-150, -150, -110}, {150, 150, -95}));
    const QString drilled = dir.filePath("drilled.stl");
    const QString printed = dir.filePath("printed.stl");

    // Both Booleans run in the isolated worker, since no --in-process is given.
    const CliRun difference = runCli({"difference", ball, drill, "-o", drilled});
    ASSERT_EQ(difference.exitCode, 0) << difference.standardError.toStdString()
                                      << difference.standardOutput.toStdString();
    QFile stl(drilled);
    ASSERT_TRUE(stl.open(QIODevice::ReadOnly));
    // An ASCII STL begins with the word "solid". A binary one is expected here, so its first 80
    // bytes must not.
    EXPECT_FALSE(stl.read(80).startsWith("solid")); // binary STL

    const CliRun analysis = runCli({"analyze", drilled, "--json"});
    // The STL, with vertices rounded to floats, must be accepted again by the analysis and must
    // report no self-intersections.
    EXPECT_EQ(analysis.exitCode, 0) << analysis.standardOutput.toStdString();
    const QJsonObject report = parseJson(analysis);
    EXPECT_EQ(report.value("validation").toObject().value("code").toString(), "Accepted");
    EXPECT_EQ(report.value("analysis").toObject().value("selfIntersections").toInteger(-1), 0);

    // The drilled ball, read back from STL, must serve as the source of a further Boolean in the
    // worker.
    const CliRun united = runCli({"union", drilled, plate, "-o", printed, "--json"});
    ASSERT_EQ(united.exitCode, 0) << united.standardError.toStdString() << united.standardOutput.toStdString();
    EXPECT_EQ(parseJson(united).value("error").toString(), "None");
    const MeshFileReading result = readMeshFile(printed);
    ASSERT_TRUE(result.read) << result.problem;
    const MeshAnalysisResult resultAnalysis = analyzeSource(result.mesh, MeshAnalysisOptions{});
    // The plate must join the ball into one accepted shell, so the union reports one component.
    EXPECT_EQ(validateBooleanOperand(resultAnalysis).code, MeshValidationCode::Accepted);
    EXPECT_EQ(resultAnalysis.components, 1u);
}

// Every refusal exits with 1, names its error and message in the JSON, gives a hint in the text,
// reports which analyses exist, and writes no output file.
TEST(CommandLine, RefusedBooleansSayWhyWhatToTryAndWriteNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString cube = examples + "/cube.off";
    const QString unit = writeMesh(folder, "unit.off", TestMeshes::unitCube());
    const QString open = writeMesh(folder, "open.off", TestMeshes::openBox());
    // More triangles than the worker takes; refused before any worker starts.
    const QString large = writeMesh(folder, "large.ply", TestMeshes::icosphere(6, 1.0, {1, 1, 1}));
    // A box from -1 to 2 on every axis, which contains the unit cube entirely, so a difference
    // leaves nothing.
    const QString covering = writeMesh(folder, "covering.off", TestMeshes::box({-1, -1, -1}, {2, 2, 2}));
    const QString far = writeMesh(folder, "far.off", TestMeshes::box({3, 0, 0}, {4, 1, 1}));
    // A slab from z = 0.4 to 0.6 cuts the unit cube in two, so a difference leaves two pieces.
    const QString slab = writeMesh(folder, "slab.off", TestMeshes::box({-1, -1, 0.4}, {2, 2, 0.6}));
    // This box meets the unit cube only along the edge x = 1, y = 1.
    const QString alongAnEdge = writeMesh(folder, "edge.off", TestMeshes::box({1, 1, 0}, {2, 2, 1}));
    // Inside the tetrahedron's box but beyond its slanted face: the boxes overlap, the solids do not.
    const QString tetrahedron = writeMesh(folder, "tetrahedron.off", TestMeshes::tetrahedron());
    const QString corner = writeMesh(folder, "corner.off", TestMeshes::box({0.6, 0.6, 0.6}, {0.9, 0.9, 0.9}));
    // A box with a cavity: two shells in one file. That alone refuses it as a source without
    // --shells.
    const QString hollow =
        writeMesh(folder, "hollow.off",
                  TestMeshes::hollowed(TestMeshes::box({0, 0, 0}, {4, 4, 4}), TestMeshes::box({1, 1, 1}, {3, 3, 3})));
    const QString inner = writeMesh(folder, "inner.off", TestMeshes::box({-1, -1, -1}, {0.5, 0.5, 0.5}));
    // A box from 3 to 4 on every axis, apart from the example cube, so a union of the two leaves
    // two components.
    const QString farCorner = writeMesh(folder, "far-corner.off", TestMeshes::box({3, 3, 3}, {4, 4, 4}));
    struct Case {
        QStringList arguments;
        const char* error;
        const char* message;
        const char* hint;
        // True only where the in-process run analysed the result before refusing it. An isolated
        // worker returns no result with its refusal.
        bool resultAnalysed; // in process, the result was analysed
    };
    // Each case gives the arguments, the error name, a fragment of the message, and a fragment of
    // the hint. An empty hint means no hint line may appear.
    const Case cases[] = {
        {{"union", open, cube}, "SourceInvalid", "mesh is open", "analyze", false},
        {{"difference", cube, open}, "OperandInvalid", "mesh is open", "analyze", false},
        {{"union", cube, large}, "ResourceLimit", "50,000 faces", "--in-process", false},
        {{"union", cube, cube, "--worker", dir.filePath("no-such-worker")},
         "BackendFailed",
         "unavailable",
         "--worker PATH",
         false},
        // The outcome says that nothing is left; nothing needs trying.
        {{"difference", unit, covering}, "BackendFailed", "no fragments", "", false},
        {{"difference", unit, covering, "--in-process"}, "BackendFailed", "no fragments", "", false},
        {{"union", unit, far},
         "ResultRejected",
         "exactly one component",
         "do not touch (their boxes are apart)",
         false},
        {{"union", unit, far, "--in-process"},
         "ResultRejected",
         "exactly one component",
         "do not touch (their boxes are apart)",
         true},
        {{"union", tetrahedron, corner, "--in-process"},
         "ResultRejected",
         "exactly one component",
         "do not touch (the result's volume is the sum of theirs)",
         true},
        {{"difference", unit, slab},
         "ResultRejected",
         "exactly one component",
         "Booleans here must leave one shell",
         false},
        {{"union", unit, alongAnEdge}, "BackendFailed", "dispatch failed", "touch along an edge", false},
        // Refused for several shells alone: the hint names the option that accepts them.
        {{"union", hollow, inner}, "SourceInvalid", "exactly one component", "--shells", false},
        {{"union", cube, farCorner}, "ResultRejected", "exactly one component", "--shells", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // How the backend answers touching, covering and disjoint solids is the engine's own;
        // a real MCUT answers them its own way.
        const std::string message = c.message;
        // These cases depend on how the Boolean engine treats touching, covering or disjoint
        // solids, so they are skipped when a real MCUT stands behind the service.
        if (TestBackend::realMcut &&
            (std::string(c.error) == "ResultRejected" || message == "no fragments" || message == "dispatch failed"))
            continue;
        const bool inProcess = c.arguments.contains("--in-process");
        const QString output = dir.filePath("out.stl");
        // The same arguments run twice: once with --json for the fields, and once as text for the
        // outcome, hint and result lines.
        const CliRun json = runCli(c.arguments + QStringList{"-o", output, "--json"});
        EXPECT_EQ(json.exitCode, 1);
        const QJsonObject report = parseJson(json);
        EXPECT_EQ(report.value("error").toString(), c.error);
        EXPECT_TRUE(report.value("message").toString().contains(QLatin1String(c.message)))
            << report.value("message").toString().toStdString();
        EXPECT_FALSE(report.value("output").toObject().value("written").toBool());
        // An analysis the service did not make is null, never an all-zero "empty mesh";
        // operands the rules refuse are analysed and judged before any worker starts.
        const bool operandRefused = std::string(c.error) == "SourceInvalid" || std::string(c.error) == "OperandInvalid";
        // Source and operand analyses exist when the run was in process, or when an operand was
        // refused by the rules before any worker started. In every other case they must be JSON
        // null.
        EXPECT_EQ(report.value("sourceAnalysis").isObject(), inProcess || operandRefused);
        EXPECT_EQ(report.value("operandAnalysis").isObject(), inProcess || operandRefused);
        // The result analysis is an object exactly when the result was analysed. Otherwise it is
        // null, never an empty object.
        EXPECT_EQ(report.value("resultAnalysis").isObject(), c.resultAnalysed);
        EXPECT_EQ(report.value("resultAnalysis").isNull(), !c.resultAnalysed);
        if (c.resultAnalysed) {
            // Both analysed refusals join two solids that stay apart, so the result has two
            // components.
            EXPECT_EQ(report.value("resultAnalysis").toObject().value("components").toInteger(), 2);
        }
        // The text run writes to the same output path, which must still not exist afterwards.
        const CliRun text = runCli(c.arguments + QStringList{"-o", output});
        EXPECT_EQ(text.exitCode, 1);
        EXPECT_TRUE(
            text.standardOutput.contains(QRegularExpression("outcome +refused \\(" + QString(c.error) + "\\)")));
        // With an empty hint, no line may start with "try". Otherwise a "try" line must contain
        // the hint somewhere after the word.
        EXPECT_TRUE(std::string(c.hint).empty() ? !text.standardOutput.contains(QRegularExpression("\n  try "))
                                                : text.standardOutput.contains(QRegularExpression(
                                                      "try +.*" + QRegularExpression::escape(c.hint))))
            << text.standardOutput.toStdString();
        // The text has a result row only when the JSON has a result analysis.
        EXPECT_EQ(text.standardOutput.contains(QRegularExpression("\n  result ")), c.resultAnalysed)
            << text.standardOutput.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
    // The refused operand's verdict is shown even when the worker refused it.
    const CliRun text = runCli({"union", open, cube, "-o", dir.filePath("out.stl")});
    // Refused as a source, the open box's row shows its counts and, where the verdict would be,
    // the rule's message.
    EXPECT_TRUE(text.standardOutput.contains(QRegularExpression("source +\\S*open.off +8 +10 +\\S+ +mesh is open")))
        << text.standardOutput.toStdString();
}

TEST(CommandLine, BadInputGetsOneLineNamingTheFileAndAnExitCode)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString cube = examples + "/cube.off";
    // Writes raw bytes under a name in the temporary folder and returns the full path, so
    // malformed files can be built byte by byte.
    auto makeFile = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // 500 bytes from a fixed formula, so the noise file is the same on every run.
    QByteArray garbage(500, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 131 + 7) % 256);
    const QString missing = dir.filePath("missing.stl");
    const QString empty = makeFile("empty.stl", {});
    // A binary STL header and triangle count followed by 60 zero bytes. Binary STL stores 50 bytes
    // per triangle, so 60 bytes cannot be a whole set of triangles.
    const QString truncated =
        makeFile("truncated.stl", QByteArray(80, ' ') + QByteArray("\x10\0\0\0", 4) + QByteArray(60, '\0'));
    const QString noise = makeFile("noise.obj", garbage);
    // PLY content under an .off name. It must fail to read with exit 3, so the reader is chosen by
    // the name and not by the content.
    const QString wrongFormat = makeFile("sphere.off", [] {
        QFile file(examples + "/sphere.ply");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }());
    const QString output = dir.filePath("out.off");
    // A folder named like an output file: writing to it or beneath it must fail with exit 4.
    const QString folderOutput = dir.filePath("folder.off");
    ASSERT_TRUE(dir.mkdir("folder.off"));
    struct Case {
        QStringList arguments;
        int exitCode;
        // For file errors, the one-line complaint must quote this path in single quotes.
        QString named; // the file the complaint must name; empty for usage errors
    };
    // Exit 3 is for unreadable input files, 4 for unwritable outputs, and 2 for usage errors: no
    // arguments, an unknown command, a missing operand or output, an unsupported format, a
    // deadline of 0, --mark on a Boolean or to a non-PLY file, a non-numeric count, or an unknown
    // option.
    const Case cases[] = {
        {{"analyze", missing}, 3, missing},
        {{"analyze", empty, "--json"}, 3, empty},
        {{"analyze", truncated}, 3, truncated},
        {{"analyze", noise, "--json"}, 3, noise},
        {{"analyze", wrongFormat}, 3, wrongFormat},
        {{"union", cube, missing, "-o", output}, 3, missing},
        {{"difference", truncated, cube, "-o", output, "--json"}, 3, truncated},
        {{"union", cube, cube, "-o", dir.filePath("no/such/folder/out.off")},
         4,
         dir.filePath("no/such/folder/out.off")},
        {{"union", cube, cube, "-o", folderOutput}, 4, folderOutput},
        {{"analyze", cube, "--mark", folderOutput + "/x/marked.ply"}, 4, folderOutput + "/x/marked.ply"},
        {{}, 2, {}},
        {{"intersect", cube, cube, "-o", output}, 2, {}},
        {{"union", cube, "-o", output}, 2, {}},
        {{"union", cube, cube}, 2, {}},
        {{"union", cube, cube, "-o", dir.filePath("out.amf")}, 2, {}},
        {{"union", cube, cube, "-o", output, "--deadline", "0"}, 2, {}},
        {{"union", cube, cube, "-o", output, "--mark", dir.filePath("m.ply")}, 2, {}},
        {{"analyze", cube, "--mark", dir.filePath("m.stl")}, 2, {}},
        {{"analyze", cube, "--max-tests", "many"}, 2, {}},
        {{"analyze", cube, "--bogus"}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Every error case prints nothing on standard output and exactly one line on the error
        // stream. That line starts with the program name and ends with a newline.
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_TRUE(run.standardError.startsWith("mesh-boolean: ")) << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.endsWith('\n'));
        if (!c.named.isEmpty()) {
            EXPECT_TRUE(run.standardError.contains("'" + c.named + "'")) << run.standardError.toStdString();
        }
        // No case may create the shared output path, not even the cases that fail late.
        EXPECT_FALSE(QFile::exists(output));
    }
    // Nothing is left in the folder but what the test made: no partial or temporary file.
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"empty.stl", "folder.off", "noise.obj", "sphere.off", "truncated.stl"}));
}

// Covers --shells, --split and the intersection command, with exact volumes that the bundled
// engine gives.
TEST(CommandLine, ShellsSplitAndIntersection)
{
    if (TestBackend::realMcut)
        GTEST_SKIP() << "pins the bundled engine's own answers (exact volumes, refusals, a silent dispatch)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString outer = writeMesh(folder, "outer.off", TestMeshes::box({0, 0, 0}, {4, 4, 4}));
    const QString inner = writeMesh(folder, "inner.obj", TestMeshes::box({1, 1, 1}, {3, 3, 3}));
    const QString bar = writeMesh(folder, "bar.off", TestMeshes::box({0, 0, 0}, {3, 1, 1}));
    const QString slab = writeMesh(folder, "slab.off", TestMeshes::box({1, -1, -1}, {2, 2, 2}));
    const QString hollow =
        writeMesh(folder, "hollow.ply",
                  TestMeshes::hollowed(TestMeshes::box({0, 0, 0}, {4, 4, 4}), TestMeshes::box({1, 1, 1}, {3, 3, 3})));

    // Hollowing with --shells and --split: one piece, the skin with its cavity.
    const CliRun hollowing =
        runCli({"difference", outer, inner, "-o", dir.filePath("skin.obj"), "--shells", "--split", "--json"});
    // Shows both streams on failure, because a refusal is printed on standard output.
    ASSERT_EQ(hollowing.exitCode, 0) << hollowing.standardOutput.toStdString() << hollowing.standardError.toStdString();
    const QJsonObject report = parseJson(hollowing);
    EXPECT_TRUE(report.value("acceptShells").toBool());
    // With --split the pieces are named after the output, with "-1", "-2" and so on before the
    // extension. The output name itself is never written.
    EXPECT_EQ(report.value("output").toObject().value("pieces").toArray(), QJsonArray{dir.filePath("skin-1.obj")});
    EXPECT_FALSE(QFile::exists(dir.filePath("skin.obj")));
    const QJsonArray shells = report.value("resultShells").toObject().value("shells").toArray();
    ASSERT_EQ(shells.size(), 2);
    // The outer shell is the 4 × 4 × 4 box, volume 64. The cavity is the 2 × 2 × 2 box wound
    // inward, volume -8. It sits at depth 1 inside shell 1, since shells are numbered from 1.
    EXPECT_NEAR(shells[0].toObject().value("signedVolume").toDouble(), 64.0, 1e-9);
    EXPECT_NEAR(shells[1].toObject().value("signedVolume").toDouble(), -8.0, 1e-9);
    EXPECT_EQ(shells[1].toObject().value("depth").toInteger(), 1);
    EXPECT_EQ(shells[1].toObject().value("parent").toInteger(), 1);
    // The one piece holds both shells, so its signed volume is 64 - 8 = 56.
    EXPECT_NEAR(libraryAnalysis(dir.filePath("skin-1.obj")).signedVolume, 56.0, 1e-9);

    // A bar cut in two by a slab, isolated: one file per piece, each a unit cube.
    const CliRun cut = runCli({"difference", bar, slab, "-o", dir.filePath("piece.off"), "--shells", "--split"});
    // The slab spans x from 1 to 2, so the 3-long bar is left as x 0 to 1 and x 2 to 3: two unit
    // cubes and no third piece.
    ASSERT_EQ(cut.exitCode, 0) << cut.standardOutput.toStdString();
    EXPECT_TRUE(cut.standardOutput.contains(
        QRegularExpression("shell 2 of 2: \\d+ triangles, volume 1 \\(wound outward\\), outermost")))
        << cut.standardOutput.toStdString();
    for (const char* piece : {"piece-1.off", "piece-2.off"})
        EXPECT_NEAR(libraryAnalysis(dir.filePath(piece)).signedVolume, 1.0, 1e-12) << piece;
    EXPECT_FALSE(QFile::exists(dir.filePath("piece-3.off")));

    // The intersection, isolated, in the style of the other two.
    const CliRun common = runCli({"intersection", outer, slab, "-o", dir.filePath("common.stl"), "--json"});
    ASSERT_EQ(common.exitCode, 0) << common.standardOutput.toStdString();
    const QJsonObject commonReport = parseJson(common);
    EXPECT_EQ(commonReport.value("command").toString(), "intersection");
    EXPECT_EQ(commonReport.value("message").toString(), "MCUT Boolean intersection independently validated");
    // The outer box from 0 to 4 meets the slab in x 1 to 2, y 0 to 2 and z 0 to 2, so the
    // intersection has volume 1 × 2 × 2 = 4.
    EXPECT_NEAR(libraryAnalysis(dir.filePath("common.stl")).signedVolume, 4.0, 1e-12);

    // analyze judges by the multi-shell rule with --shells, and lists the shells either way.
    const CliRun single = runCli({"analyze", hollow});
    // Without --shells, the cavity makes the file refused, and the hint suggests --shells. The
    // shell listing is printed either way.
    EXPECT_EQ(single.exitCode, 1);
    EXPECT_TRUE(single.standardOutput.contains(QRegularExpression("try +--shells")))
        << single.standardOutput.toStdString();
    EXPECT_TRUE(
        single.standardOutput.contains("shell 2 of 2: 12 triangles, volume -8 (wound inward), cavity in shell 1"))
        << single.standardOutput.toStdString();
    const CliRun multi = runCli({"analyze", hollow, "--shells", "--json"});
    EXPECT_EQ(multi.exitCode, 0);
    const QJsonObject analysis = parseJson(multi);
    EXPECT_EQ(analysis.value("validation").toObject().value("code").toString(), "Accepted");
    // With --shells the same file is accepted and the JSON lists both shells.
    EXPECT_EQ(analysis.value("shells").toObject().value("shells").toArray().size(), 2);
    EXPECT_TRUE(analysis.value("shells").toObject().value("boundsVolume").toBool());
    // Two boxes combined as they are, with the inner one wound outward. As a cavity it faces the
    // wrong way, so --shells refuses it as inside out.
    const CliRun inside = runCli(
        {"analyze",
         writeMesh(folder, "inside-out.off",
                   TestMeshes::combined(TestMeshes::box({0, 0, 0}, {4, 4, 4}), TestMeshes::box({1, 1, 1}, {3, 3, 3}))),
         "--shells"});
    EXPECT_EQ(inside.exitCode, 1);
    EXPECT_TRUE(inside.standardOutput.contains("rejected (ShellInsideOut): shell 2 of 2 is inside out"))
        << inside.standardOutput.toStdString();

    // --split belongs to the Booleans.
    const CliRun misplaced = runCli({"analyze", hollow, "--split"});
    // --split is a usage error on analyze, exit 2.
    EXPECT_EQ(misplaced.exitCode, 2);
}

namespace {

// What a forked child wrote to its standard output and error, plus its exit code, which is -1 when
// pipes could not be made or the child did not exit normally.
struct ChildStreams {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// Reads until read returns 0, at end of file, or a negative value, on error, then closes the
// descriptor. End of file only comes once every write end of the pipe is closed.
std::string readToEnd(int descriptor)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(descriptor);
    return text;
}

// Runs `body` in a child process whose standard output and error are pipes, and
// collects both; the child's return value is its exit code.
template <typename Body> ChildStreams inChild(Body body)
{
    // Runs the body in a forked child whose descriptors 1 and 2 are pipes, so the body can change
    // process-wide descriptors and stdio without touching the test process.
    int out[2];
    int err[2];
    // If a pipe cannot be made, the default streams are returned, and their exitCode of -1 fails
    // the caller's check.
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // In the child, the pipes' write ends become descriptors 1 and 2. The originals are then
        // closed, so the duplicates are the only write ends the child holds.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (const int descriptor : {out[0], out[1], err[0], err[1]})
            close(descriptor);
        // _exit ends the child without running exit handlers or GoogleTest's teardown, and without
        // flushing stdio buffers. Each body therefore flushes or closes its own streams before
        // returning.
        _exit(body());
    }
    // The parent must close its copies of the write ends. Otherwise readToEnd would never see end
    // of file and would wait forever.
    close(out[1]);
    close(err[1]);
    ChildStreams streams;
    // The children write far less than a pipe holds, so reading one after the other is safe.
    streams.standardOutput = readToEnd(out[0]);
    streams.standardError = readToEnd(err[0]);
    int status = 0;
    // The exit code is taken only for a child that was forked and exited normally. A signal or a
    // failed wait leaves -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        streams.exitCode = WEXITSTATUS(status);
    return streams;
}

} // namespace

// What a backend prints, through stdio or straight to descriptor 1, never reaches the report.
TEST(ReportChannel, SendsWhatOthersPrintToTheStandardErrorStream)
{
    const ChildStreams streams = inChild([] {
        // claimStandardOutput returns the stream the report is written to. From then on, anything
        // written to stdout or to descriptor 1 must arrive on the error stream.
        std::FILE* report = ReportChannel::claimStandardOutput();
        if (report == nullptr)
            return 1;
        std::printf("notice through stdio\n");
        // The printf text sits in stdio's buffer until flushed. Without this line, _exit would
        // drop it and the expected error text would be missing.
        std::fflush(stdout);
        const char raw[] = "notice through descriptor 1\n";
        // A raw write to descriptor 1, bypassing stdio, must be redirected as well.
        if (write(STDOUT_FILENO, raw, sizeof raw - 1) < 0)
            return 2;
        std::fputs("{\"report\": true}\n", report);
        // fclose flushes the report. The distinct return codes 1, 2 and 3 tell which step failed.
        return std::fclose(report) == 0 ? 0 : 3;
    });
    EXPECT_EQ(streams.exitCode, 0);
    EXPECT_EQ(streams.standardOutput, "{\"report\": true}\n");
    // Both notices arrive on the error stream in the order they were written, and standard output
    // holds the report alone.
    EXPECT_EQ(streams.standardError, "notice through stdio\nnotice through descriptor 1\n");
}

// Without a standard output there is no report, and a file opened later never becomes
// descriptor 1, where a backend's notices would end up in it.
TEST(ReportChannel, WithoutStandardOutputKeepsDescriptorOneAway)
{
    const ChildStreams streams = inChild([] {
        // Starts the child with descriptor 1 closed, as when the program is run with its standard
        // output shut.
        close(STDOUT_FILENO);
        if (ReportChannel::claimStandardOutput() != nullptr)
            return 1;
        // open returns the lowest free descriptor. A result above 2 shows that descriptor 1 is
        // held by something other than a file opened afterwards.
        const int file = open("/dev/null", O_RDONLY);
        return file > STDERR_FILENO ? 0 : 2;
    });
    EXPECT_EQ(streams.exitCode, 0);
}

TEST(CommandLine, ThreeMfFilesCarryTheirUnitAndBuildItems)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    auto makeFile = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The operand in millimetres, 0.7 inch across centred at (0.9, 0.1, 0.2) inch.
        return file.fileName();
    };
    // The source is declared in inches. The operand is declared in millimetres and sized in
    // millimetres: 17.78 is 0.7 × 25.4, and its centre is (0.9, 0.1, 0.2) × 25.4.
    const QString source =
        makeFile("source.3mf", ThreeMfPackages::singleObject(TestMeshes::icosphere(2, 1.0), "unit=\"inch\""));
    const QString operand =
        makeFile("operand.3mf", ThreeMfPackages::singleObject(TestMeshes::icosphere(2, 17.78, {22.86, 2.54, 5.08}),
                                                              "unit=\"millimeter\""));
    // One cube object placed twice by two build items. The second item's transform ends in the
    // translation (5, 0, 0), so the copies lie apart.
    const QString twoItems =
        makeFile("two-items.3mf", ThreeMfPackages::package(ThreeMfPackages::model(
                                      "<resources>" + ThreeMfPackages::meshObject(1, TestMeshes::unitCube()) +
                                      "</resources><build><item objectid=\"1\"/>"
                                      "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 5 0 0\"/></build>")));

    const QString output = dir.filePath("union.3mf");
    // In process, so that the written mesh can be compared with the library's in-process service.
    const CliRun run = runCli({"union", source, operand, "-o", output, "--in-process", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QJsonArray inputs = parseJson(run).value("inputs").toArray();
    EXPECT_EQ(inputs[0].toObject().value("unit").toString(), "inch");
    EXPECT_EQ(inputs[0].toObject().value("buildItems").toInteger(), 1);
    EXPECT_EQ(inputs[1].toObject().value("unit").toString(), "millimeter");
    // The operand is brought into the source's unit, and both reports say so.
    EXPECT_FALSE(inputs[0].toObject().contains("convertedTo"));
    EXPECT_EQ(inputs[1].toObject().value("convertedTo").toString(), "inch");
    // The result declares the source's unit and holds the Boolean's mesh as the library makes it.
    const MeshFileReading written = readMeshFile(output);
    ASSERT_TRUE(written.read) << written.problem;
    EXPECT_EQ(written.unit, LengthUnit::Inch);
    // Repeats the command's conversion by hand. The operand is read, converted from millimetres to
    // inches, and united with the source by an in-process service.
    PrintMesh operandInInches = readMeshFile(operand).mesh;
    convertMeshLength(operandInInches, LengthUnit::Millimeter, LengthUnit::Inch);
    McutServiceConfiguration configuration;
    configuration.isolated = false;
    const MeshBooleanResult expected =
        McutMeshBooleanService(configuration).unite(readMeshFile(source).mesh, operandInInches);
    ASSERT_EQ(expected.error, MeshBooleanError::None) << expected.message;
    EXPECT_EQ(written.mesh, expected.mesh);
    // Read as millimetres, the operand would have been a speck inside the source.
    EXPECT_GT(expected.resultAnalysis.volume, 1.05 * expected.sourceAnalysis.volume);
    // STL carries no unit, so the operand written as STL is taken as millimetres and converted to
    // the source's inches.
    const QString stlOperand = writeMesh(folder, "operand.stl", readMeshFile(operand).mesh);
    const CliRun converted = runCli({"union", source, stlOperand, "-o", dir.filePath("union-stl.3mf"), "--in-process"});
    EXPECT_EQ(converted.exitCode, 0) << converted.standardError.toStdString();
    EXPECT_TRUE(converted.standardOutput.contains("source.3mf (unit inch, 1 build item)"));
    EXPECT_TRUE(converted.standardOutput.contains("operand.stl (no unit, taken as millimeter, converted to inch)"))
        << converted.standardOutput.toStdString();

    const CliRun text = runCli({"analyze", source});
    EXPECT_TRUE(text.standardOutput.contains("source.3mf (unit inch, 1 build item)"))
        << text.standardOutput.toStdString();
    EXPECT_EQ(parseJson(runCli({"analyze", source, "--json"})).value("input").toObject().value("unit").toString(),
              "inch");
    // OFF has no unit either, and a file without one gets no "unit" key in the JSON at all.
    EXPECT_FALSE(
        parseJson(runCli({"analyze", examples + "/cube.off", "--json"})).value("input").toObject().contains("unit"));

    // Two items are two shells: the Boolean refuses them and says where they come from.
    const CliRun refused = runCli({"union", twoItems, operand, "-o", dir.filePath("refused.3mf"), "--in-process"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.standardOutput.contains(QRegularExpression("outcome +refused \\(SourceInvalid\\)")));
    EXPECT_TRUE(refused.standardOutput.contains(QRegularExpression("try +\\S*two-items.3mf holds 2 build items")))
        << refused.standardOutput.toStdString();
    EXPECT_EQ(
        parseJson(runCli({"analyze", twoItems, "--json"})).value("analysis").toObject().value("components").toInteger(),
        2);
}

TEST(CommandLine, HostileThreeMfFilesGetOneLineAndExitCodeThree)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    int number = 0;
    // Each case gives the bytes of a malformed 3MF package and the problem text its error line
    // must contain.
    for (const ThreeMfPackages::HostileCase& c : ThreeMfPackages::hostileCases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("hostile-%1.3mf").arg(++number));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        const CliRun run = runCli({"analyze", path, "--json"});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.standardOutput, "");
        // The complaint quotes the path, then gives the reader's problem after a colon, on one
        // line, with exit code 3.
        EXPECT_TRUE(run.standardError.startsWith("mesh-boolean: cannot read '" + path + "': "))
            << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(QString::fromStdString(c.problem))) << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
    }
}

// Every double reads back as the very same double and as a double, never as an integer.
TEST(JsonReport, DoublesReadBackAsDoubles)
{
    struct Case {
        double value;
        const char* text;
    };
    // The expected texts give the shortest decimal that reads back to the same double, with ".0"
    // added to whole numbers. Plain notation is used up to 1e14 and down to 1e-5; 1e15 and 2.5e-7
    // already take exponents. For example, 1.0 becomes "1.0" and 1e15 becomes "1e+15".
    const Case cases[] = {
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0.9999999999999999, "0.9999999999999999"},
        {123456.789, "123456.789"},
        {1e14, "100000000000000.0"},
        {1e15, "1e+15"},
        {1e21, "1e+21"},
        {999999999999999900000.0, "9.999999999999999e+20"},
        {-1.2345678901234568e20, "-1.2345678901234568e+20"},
        {1e-5, "0.00001"},
        {2.5e-7, "2.5e-07"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::nan(""), "\"NaN\""},
        {std::numeric_limits<double>::infinity(), "\"Infinity\""},
        {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = jsonNumberText(c.value);
        EXPECT_EQ(text, c.text);
        QJsonParseError error;
        // Each text is parsed inside an array, because a bare number or string is not a whole JSON
        // document for Qt's parser.
        const QJsonArray read = QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]"), &error).array();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        ASSERT_EQ(read.size(), 1);
        if (std::isfinite(c.value)) {
            // A '.' or an 'e' in the text keeps readers that tell integers from doubles from
            // taking the value as an integer.
            EXPECT_TRUE(text.find_first_of(".e") != std::string::npos) << "reads as a double";
            EXPECT_EQ(read[0].toDouble(), c.value); // Qt's reader drops the sign of -0.0; the text keeps it
        }
    }
    // In a real report: the example cube's integral corners read as doubles.
    const CliRun cube = runCli({"analyze", examples + "/cube.off", "--json"});
    // The example cube's corner is written as "2.0", never "2". The report declares format version
    // 2.
    EXPECT_TRUE(cube.standardOutput.contains("\"maximum\": [2.0, 2.0, 2.0]")) << cube.standardOutput.toStdString();
    EXPECT_EQ(parseJson(cube).value("formatVersion").toInt(), 2);
}

// The streamed document is valid JSON whatever a text holds, containers nest, and empty
// containers close cleanly.
TEST(JsonReport, StreamedDocumentsParse)
{
    ReportStream stream;
    {
        // The writer lives in its own scope and finish is called before collected() is read.
        JsonWriter json(stream);
        json.beginObject();
        json.key("text \"quoted\"\\");
        // The length of 24 is given explicitly because the text holds a NUL byte that would
        // otherwise end it. The bytes are 14 before the NUL, the NUL itself, then 7 bytes and the
        // two-byte UTF-8 é.
        json.string(std::string_view("tab\t line\n nul\0 bell\a \u00e9", 24));
        json.key("empty");
        json.beginArray(JsonWriter::Layout::Inline);
        json.endArray();
        json.key("nested");
        json.beginArray();
        json.beginObject(JsonWriter::Layout::Inline);
        json.endObject();
        json.beginObject(JsonWriter::Layout::Inline);
        json.key("n");
        // The largest uint64 is written as integer text. It is only checked here for keeping the
        // document parseable, not for its value.
        json.integer(std::uint64_t{18446744073709551615u});
        json.key("m");
        json.integer(std::int64_t{-5});
        json.key("none");
        json.null();
        json.endObject();
        json.endArray();
        json.endObject();
        json.finish();
    }
    QJsonParseError error;
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(stream.collected()), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << stream.collected();
    // Qt gives back the NUL as QChar(0), so the expected text is built in three parts around it.
    EXPECT_EQ(read.value("text \"quoted\"\\").toString(),
              QString::fromUtf8("tab\t line\n nul", 14) + QChar(0) + QString::fromUtf8(" bell\a \u00e9"));
    EXPECT_EQ(read.value("empty").toArray().size(), 0);
    const QJsonArray nested = read.value("nested").toArray();
    ASSERT_EQ(nested.size(), 2);
    EXPECT_TRUE(nested[0].toObject().isEmpty());
    EXPECT_EQ(nested[1].toObject().value("m").toInteger(), -5);
    EXPECT_TRUE(nested[1].toObject().value("none").isNull());
    // The finished document ends with a newline.
    EXPECT_EQ(stream.collected().back(), '\n');

    // A real report about a file whose name needs escaping.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file name holds double quotes, a backslash and the UTF-8 bytes of é. The report's path
    // must read back as exactly that name.
    const QString odd = writeMesh(folder, "odd \"name\" \\ \xc3\xa9.off", TestMeshes::unitCube());
    const QJsonObject report = parseJson(runCli({"analyze", odd, "--json"}));
    EXPECT_EQ(report.value("input").toObject().value("path").toString(), odd);
}

TEST(CommandLine, ListsTheFirstFindingsOfEachKindUnlessAllAreAsked)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Twelve loose triangles have no shared edges, so all 3 × 12 = 36 edges are open.
    const QString path = writeMesh(folder, "loose.obj", looseTriangles(12));
    const MeshAnalysisResult expected = libraryAnalysis(path);
    ASSERT_EQ(expected.boundaryEdges, 36u);

    // With --all-issues every finding is listed, so the full comparison in expectAnalysis holds.
    const QJsonObject all = parseJson(runCli({"analyze", path, "--json", "--all-issues"}));
    expectAnalysis(all.value("analysis").toObject(), expected);

    const QJsonObject capped = parseJson(runCli({"analyze", path, "--json"})).value("analysis").toObject();
    // Without --all-issues only the list is cut to ten. The counts still cover every finding.
    EXPECT_EQ(capped.value("boundaryEdges").toInteger(), 36) << "counts stay complete";
    EXPECT_EQ(capped.value("components").toInteger(), 12);
    EXPECT_TRUE(capped.value("issuesTruncated").toBool());
    const QJsonArray issues = capped.value("issues").toArray();
    ASSERT_EQ(issues.size(), 10);
    // The ten listed are the library's first ten, in the same order.
    for (qsizetype i = 0; i < issues.size(); ++i) {
        EXPECT_EQ(issues[i].toObject().value("first").toInteger(), static_cast<qint64>(expected.issues[i].first));
        EXPECT_EQ(issues[i].toObject().value("second").toInteger(), static_cast<qint64>(expected.issues[i].second));
    }

    const CliRun text = runCli({"analyze", path});
    // An edge is named by its two vertex indices. Triangle 0 has vertices 0, 1 and 2, so its edges
    // come first as 0-1, 0-2 and 1-2.
    EXPECT_TRUE(text.standardOutput.contains("36 open edges: edge 0-1, edge 0-2, edge 1-2, edge 3-4, edge 3-5,"))
        << text.standardOutput.toStdString();
    // The tenth open edge is 9-10, the first edge of triangle 3. The remaining 36 - 10 = 26 are
    // summed up.
    EXPECT_TRUE(text.standardOutput.contains("edge 9-10, and 26 more (--all-issues lists them)"))
        << text.standardOutput.toStdString();
    const CliRun textAll = runCli({"analyze", path, "--all-issues"});
    // With every finding listed, the last is 34-35 from triangle 11, and no "more" remark is
    // printed.
    EXPECT_TRUE(textAll.standardOutput.contains("edge 34-35\n")) << textAll.standardOutput.toStdString();
    EXPECT_FALSE(textAll.standardOutput.contains("more"));
}

// The analysis only says that orientation is inconsistent; the command line names the
// faces wound against their neighbours and marks them green.
TEST(CommandLine, FindsAndMarksFlippedFaces)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const PrintMesh cube = TestMeshes::unitCube();
    struct Case {
        const char* name;
        PrintMesh mesh;
        std::vector<qint64> flipped;
    };
    // Reversing every face keeps the winding consistent, so nothing is flipped. Reversing ten of
    // twelve faces names the two faces left as they were, since those two are wound against their
    // neighbours.
    const Case cases[] = {
        {"clean", cube, {}},
        {"inside out (consistent)", TestMeshes::reversed(cube), {}},
        {"one triangle", withReversedFaces(cube, {4}), {4}},
        {"one side", withReversedFaces(cube, {6, 7}), {6, 7}},
        {"all but one side", withReversedFaces(cube, {0, 1, 2, 3, 4, 5, 8, 9, 10, 11}), {6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file name is reused for every case, since each write replaces the previous
        // mesh.
        const QString path = writeMesh(folder, "flipped.off", c.mesh);
        const QJsonObject report = parseJson(runCli({"analyze", path, "--json"}));
        const QJsonObject flipped = report.value("flippedFaces").toObject();
        EXPECT_EQ(flipped.value("count").toInteger(), static_cast<qint64>(c.flipped.size()));
        std::vector<qint64> faces;
        for (const QJsonValue face : flipped.value("faces").toArray())
            faces.push_back(face.toInteger());
        EXPECT_EQ(faces, c.flipped);
        EXPECT_FALSE(flipped.value("facesTruncated").toBool());
        // orientationConsistent is false exactly when some face is listed as flipped.
        EXPECT_EQ(report.value("analysis").toObject().value("orientationConsistent").toBool(), c.flipped.empty());
    }

    const PrintMesh oneSide = withReversedFaces(cube, {6, 7});
    const QString path = writeMesh(folder, "side.off", oneSide);
    const QString marked = QDir(folder.path()).filePath("side-marked.ply");
    const CliRun run = runCli({"analyze", path, "--mark", marked});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardOutput.contains(QRegularExpression(
        "orientation +inconsistent, 2 faces wound against their neighbours: triangle 6, triangle 7\n")))
        << run.standardOutput.toStdString();
    EXPECT_TRUE(run.standardOutput.contains("green: wound against its neighbours"));
    std::vector<Rgb> expected(oneSide.triangles.size(), grey);
    // Only the two flipped faces are green, and every other face keeps the grey of a clean face.
    expected[6] = expected[7] = Rgb{40, 170, 60};
    expectMarkedColours(readMarkedPly(marked), oneSide, expected);
}

// Vertex findings say where the vertex is.
TEST(CommandLine, VertexFindingsGiveTheirPlace)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PrintMesh nonFinite = TestMeshes::tetrahedron();
    nonFinite.vertices[1].x = std::nan("");
    struct Case {
        const char* file;
        PrintMesh mesh;
        const char* line;
    };
    // A second tetrahedron that shares only vertex 0 with the first makes that vertex
    // non-manifold.
    PrintMesh twoTips = TestMeshes::tetrahedron();
    // A second tetrahedron mirrored through the origin shares only vertex 0 with the first.
    {
        PrintMesh mirrored = TestMeshes::tetrahedron();
        // Negating every coordinate mirrors the shape, which turns its winding inward. Reversing
        // it afterwards winds its faces outward again.
        for (Point& p : mirrored.vertices)
            p = {-p.x, -p.y, -p.z};
        mirrored = TestMeshes::reversed(mirrored);
        const auto base = static_cast<std::uint32_t>(twoTips.vertices.size());
        // The mirrored vertex 0 coincides with the first tetrahedron's vertex 0, so it is skipped.
        // Only the mirrored vertices from 1 on are appended.
        twoTips.vertices.insert(twoTips.vertices.end(), mirrored.vertices.begin() + 1, mirrored.vertices.end());
        for (Triangle t : mirrored.triangles) {
            for (std::uint32_t& corner : t)
                corner = corner == 0 ? 0 : base + corner - 1;
            twoTips.triangles.push_back(t);
        }
    }
    const Case cases[] = {
        {"nan.ply", nonFinite, "1 non-finite vertex: vertex 1 at (nan, 0, 0)"},
        {"tips.ply", twoTips, "1 non-manifold vertex: vertex 0 at (0, 0, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun run = runCli({"analyze", writeMesh(folder, c.file, c.mesh)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardOutput.contains(QLatin1String(c.line))) << run.standardOutput.toStdString();
    }
}

// --picture draws the analysed file, the Boolean's result, or the operand that was
// refused; a Boolean that stopped before any mesh leaves no picture and says so.
TEST(CommandLine, PictureShowsTheInputTheResultOrTheRefusedOperand)
{
    if (TestBackend::realMcut)
        GTEST_SKIP() << "pins the bundled engine's own answers (exact volumes, refusals, a silent dispatch)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString cube = examples + "/cube.off";
    const QString sphere = examples + "/sphere.ply";
    const QString open = writeMesh(folder, "open.off", TestMeshes::openBox());
    const QString output = dir.filePath("out.stl");
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* shows;
    };
    // "shows" names what the picture draws: the input, the result, the refused operand or source,
    // or "none" when the Boolean stopped before any mesh existed.
    const Case cases[] = {
        {{"analyze", cube}, 0, "input"},
        {{"analyze", open}, 1, "input"},
        {{"union", cube, sphere, "-o", output, "--in-process"}, 0, "result"},
        {{"difference", cube, open, "-o", output}, 1, "operand"},
        {{"union", open, cube, "-o", output}, 1, "source"},
        {{"union", cube, cube, "-o", output, "--worker", dir.filePath("no-such-worker")}, 1, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString picture = dir.filePath("picture.png");
        // The picture is removed before each run, so its existence afterwards reflects this run
        // alone.
        QFile::remove(picture);
        const CliRun json = runCli(c.arguments + QStringList{"--picture", picture, "--json"});
        EXPECT_EQ(json.exitCode, c.exitCode) << json.standardError.toStdString();
        // Drawing writes nothing to the error stream, even for refused runs.
        EXPECT_EQ(json.standardError, "");
        const QJsonObject report = parseJson(json).value("picture").toObject();
        EXPECT_EQ(report.value("path").toString(), picture);
        EXPECT_EQ(report.value("shows").toString(), c.shows);
        const bool drawn = QLatin1String(c.shows) != QLatin1String("none");
        EXPECT_EQ(report.value("written").toBool(), drawn);
        EXPECT_EQ(QFile::exists(picture), drawn);
        if (drawn) {
            const QImage image(picture);
            EXPECT_FALSE(image.isNull());
            // A real picture was drawn, not an empty or placeholder image: it reads as an image
            // and is more than 1000 pixels wide.
            EXPECT_GT(image.width(), 1000);
        }
        QFile::remove(picture);
        // The text report names the picture's path and what it shows, or says there was no mesh to
        // draw.
        const CliRun text = runCli(c.arguments + QStringList{"--picture", picture});
        EXPECT_TRUE(text.standardOutput.contains(QRegularExpression(
            drawn ? QStringLiteral("picture +%1 \\(the %2\\)").arg(QRegularExpression::escape(picture), c.shows)
                  : QStringLiteral("picture +nothing \\(no mesh to draw"))))
            << text.standardOutput.toStdString();
    }
    // A result the worker refused is not handed back, so there is nothing to draw; the
    // report says why, rather than that the Boolean made no mesh.
    const QString far = writeMesh(folder, "far.off", TestMeshes::box({3, 0, 0}, {4, 1, 1}));
    // An isolated union with a far box is refused after the Boolean. The worker returns no mesh
    // with its refusal, so the text explains why nothing was drawn.
    const CliRun refusedResult = runCli({"union", cube, far, "-o", output, "--picture", dir.filePath("p.png")});
    EXPECT_EQ(refusedResult.exitCode, 1);
    EXPECT_TRUE(refusedResult.standardOutput.contains("the worker returns no mesh with its refusal; --in-process "
                                                      "draws the refused result"))
        << refusedResult.standardOutput.toStdString();
    // A picture must be a PNG file, and one that cannot be written fails like any output.
    const CliRun jpeg = runCli({"analyze", cube, "--picture", dir.filePath("picture.jpg")});
    // A .jpg picture path is a usage error, exit 2, and nothing is printed on standard output.
    EXPECT_EQ(jpeg.exitCode, 2);
    EXPECT_EQ(jpeg.standardOutput, "");
    const CliRun nowhere = runCli({"analyze", cube, "--picture", dir.filePath("no-such-folder/picture.png")});
    // A picture in a missing folder fails like any output, with exit 4 and the path named.
    EXPECT_EQ(nowhere.exitCode, 4);
    EXPECT_TRUE(nowhere.standardError.contains("no-such-folder/picture.png")) << nowhere.standardError.toStdString();
}

namespace {

// Returns an empty array when the file cannot be opened, so a missing input also shows up as a
// change of bytes.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// An output that is one of the inputs, however it is spelled or linked, is refused before
// any work: exit 2, one line naming both, every input byte for byte as it was.
TEST(CommandLine, NoOutputEverReplacesAnInput)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString a = writeMesh(folder, "a.off", TestMeshes::unitCube());
    const QString b = writeMesh(folder, "b.obj", TestMeshes::box({0.5, 0.5, 0.5}, {2, 2, 2}));
    const QString barPiece = writeMesh(folder, "bar-1.off", TestMeshes::box({0, 0, 0}, {3, 1, 1}));
    const QString plyInput = writeMesh(folder, "m.ply", TestMeshes::unitCube());
    ASSERT_TRUE(dir.mkdir("sub"));
    // Symbolic links to inputs under other names, including names that end in .png, so that
    // outputs of every kind are covered.
    ASSERT_TRUE(QFile::link(a, dir.filePath("link.off")));
    ASSERT_TRUE(QFile::link(plyInput, dir.filePath("link.png")));
    ASSERT_TRUE(QFile::link(a, dir.filePath("a.png")));
    // A hard link gives the source a second name with no link to follow, so only a comparison of
    // the file itself can tell they are one. QFile::link makes symbolic links, so the POSIX call
    // is used here.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(dir.filePath("hard.off")).constData()), 0);
    // A piece file an earlier split left, which is really the source.
    ASSERT_TRUE(QFile::link(a, dir.filePath("old-3.off")));
    // The inputs' bytes before any case, which every case must leave unchanged.
    const QByteArray aBytes = fileBytes(a), bBytes = fileBytes(b), barBytes = fileBytes(barPiece),
                     plyBytes = fileBytes(plyInput);
    struct Case {
        QStringList arguments;
        QString output; // as the refusal names it
        QString input;
    };
    // Each case names the output as the refusal quotes it and the input it resolves to. The cases
    // cover the plain name, a path through "..", symbolic and hard links, a --split piece name, a
    // picture, and a --mark file.
    const Case cases[] = {
        {{"union", a, b, "-o", a}, a, a},
        {{"difference", a, b, "-o", b, "--json"}, b, b},
        {{"union", a, b, "-o", dir.filePath("sub/../a.off")}, dir.filePath("sub/../a.off"), a},
        {{"union", a, b, "-o", dir.filePath("link.off")}, dir.filePath("link.off"), a},
        {{"intersection", a, b, "-o", dir.filePath("hard.off")}, dir.filePath("hard.off"), a},
        {{"union", barPiece, b, "-o", dir.filePath("bar.off"), "--shells", "--split"}, barPiece, barPiece},
        {{"union", a, b, "-o", dir.filePath("old.off"), "--shells", "--split"}, dir.filePath("old-3.off"), a},
        {{"union", a, b, "-o", dir.filePath("out.off"), "--picture", dir.filePath("a.png")}, dir.filePath("a.png"), a},
        {{"analyze", plyInput, "--mark", plyInput}, plyInput, plyInput},
        {{"analyze", plyInput, "--picture", dir.filePath("link.png")}, dir.filePath("link.png"), plyInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains("'" + c.output + "' is the input")) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains("the input '" + c.input + "'")) << run.standardError.toStdString();
        EXPECT_EQ(fileBytes(a), aBytes);
        EXPECT_EQ(fileBytes(b), bBytes);
        EXPECT_EQ(fileBytes(barPiece), barBytes);
        EXPECT_EQ(fileBytes(plyInput), plyBytes);
        // Even the case whose -o is a fresh name writes nothing, because the picture path is
        // refused first.
        EXPECT_FALSE(QFile::exists(dir.filePath("out.off")));
    }
    // A name that only looks alike is another file.
    const CliRun other = runCli({"union", a, b, "-o", dir.filePath("a.off.off"), "--in-process"});
    EXPECT_EQ(other.exitCode, 0) << other.standardError.toStdString();
    EXPECT_EQ(fileBytes(a), aBytes);
}

// A split into fewer pieces than an earlier one of the same name removes the earlier
// pieces beyond its own, up to the first missing number, and says so.
TEST(CommandLine, SplitRemovesThePiecesAnEarlierSplitLeft)
{
    if (TestBackend::realMcut)
        GTEST_SKIP() << "pins the bundled engine's own answers (exact volumes, refusals, a silent dispatch)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString first = writeMesh(folder, "first.off", TestMeshes::unitCube());
    const QString apart = writeMesh(folder, "apart.off", TestMeshes::box({3, 0, 0}, {4, 1, 1}));
    const QString overlapping = writeMesh(folder, "overlapping.off", TestMeshes::box({0.5, 0, 0}, {1.5, 1, 1}));
    // An earlier split left four pieces; piece 6 belongs to no split of this run's count.
    for (const char* name : {"piece-1.off", "piece-2.off", "piece-3.off", "piece-4.off", "piece-6.off"})
        writeMesh(folder, name, TestMeshes::tetrahedron());
    // Two cubes that lie apart give a result of two shells, so pieces 1 and 2 are written.
    const CliRun two =
        runCli({"union", first, apart, "-o", dir.filePath("piece.off"), "--shells", "--split", "--json"});
    ASSERT_EQ(two.exitCode, 0) << two.standardOutput.toStdString() << two.standardError.toStdString();
    const QJsonObject output = parseJson(two).value("output").toObject();
    EXPECT_EQ(output.value("pieces").toArray(), (QJsonArray{dir.filePath("piece-1.off"), dir.filePath("piece-2.off")}));
    // Pieces 3 and 4 are removed and reported. The gap at 5 ends the removal, so piece 6 stays.
    EXPECT_EQ(output.value("removedPieces").toArray(),
              (QJsonArray{dir.filePath("piece-3.off"), dir.filePath("piece-4.off")}));
    EXPECT_FALSE(QFile::exists(dir.filePath("piece-3.off")));
    EXPECT_FALSE(QFile::exists(dir.filePath("piece-4.off")));
    EXPECT_TRUE(QFile::exists(dir.filePath("piece-6.off")));
    EXPECT_NEAR(libraryAnalysis(dir.filePath("piece-2.off")).volume, 1.0, 1e-12);

    // The reports name the pieces, never the output name itself, which is not written.
    const CliRun twoText = runCli({"union", first, apart, "-o", dir.filePath("piece.off"), "--shells", "--split"});
    // The text names the written pieces as a span from the first to the last, followed by counts.
    EXPECT_TRUE(twoText.standardOutput.contains(QRegularExpression(
        "result +" + QRegularExpression::escape(dir.filePath("piece-1.off")) + " to piece-2.off +16 +24 +2 ")))
        << twoText.standardOutput.toStdString();
    EXPECT_FALSE(twoText.standardOutput.contains(dir.filePath("piece.off")));

    // Overlapping cubes unite into one shell, so only piece 1 is written and the leftover piece 2
    // is removed.
    const CliRun one = runCli({"union", first, overlapping, "-o", dir.filePath("piece.off"), "--shells", "--split"});
    ASSERT_EQ(one.exitCode, 0) << one.standardOutput.toStdString();
    EXPECT_TRUE(one.standardOutput.contains(
        QRegularExpression("removed +" + QRegularExpression::escape(dir.filePath("piece-2.off")) + " \\(left by")))
        << one.standardOutput.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("piece-1.off")));
    EXPECT_FALSE(QFile::exists(dir.filePath("piece-2.off")));
    EXPECT_TRUE(QFile::exists(dir.filePath("piece-6.off")));
}

namespace {

// Five unit cubes in a row, nudged so that no faces are coplanar; `openFifth` leaves the
// last without its top. The plan pairs 1-2 and 3-4 first, then 3-4 with 5.
QStringList cubeRowFiles(const QTemporaryDir& folder, bool openFifth)
{
    // Cube k spans x from x[k] to x[k] + 1, so each cube overlaps only the next: by 0.5, 0.1, 0.5
    // and 0.1 in x. The y and z offsets keep faces off common planes.
    const double x[] = {0.0, 0.5, 1.4, 1.9, 2.8};
    QStringList paths;
    for (int k = 0; k < 5; ++k) {
        const PrintMesh cube = openFifth && k == 4 ? TestMeshes::openBox() : TestMeshes::unitCube();
        const std::string name = "cube-" + std::to_string(k + 1) + ".off";
        paths << writeMesh(folder, name.c_str(), TestMeshes::translated(cube, {x[k], 0.01 * k, 0.02 * k}));
    }
    return paths;
}

} // namespace

TEST(CommandLine, BooleansOfManyFilesListEveryOperandAndTheRefusingStep)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString output = dir.filePath("row.stl");

    // Every step in its own worker.
    const CliRun united =
        runCli(QStringList{"union"} + cubeRowFiles(folder, false) + QStringList{"-o", output, "--json"});
    ASSERT_EQ(united.exitCode, 0) << united.standardError.toStdString() << united.standardOutput.toStdString();
    const QJsonObject report = parseJson(united);
    EXPECT_EQ(report.value("inputs").toArray().size(), 5);
    // Five operands take four Booleans of two.
    EXPECT_EQ(report.value("steps").toInteger(), 4);
    EXPECT_TRUE(report.value("refusedStep").isNull());
    EXPECT_EQ(report.value("message").toString(), "MCUT Boolean union of 5 operands independently validated");
    const MeshFileReading written = readMeshFile(output);
    ASSERT_TRUE(written.read) << written.problem;
    // Each adjacent pair overlaps in a box of x-length 0.5 or 0.1, y-length 0.99 and z-length
    // 0.98. The overlaps total 1.2 × 0.99 × 0.98, so the union has volume 5 minus that.
    EXPECT_NEAR(analyzeSource(written.mesh, MeshAnalysisOptions{}).signedVolume, 5 - 1.2 * 0.99 * 0.98, 1e-6);

    const QStringList broken = cubeRowFiles(folder, true);
    const CliRun refused = runCli(QStringList{"union"} + broken + QStringList{"-o", dir.filePath("refused.stl")});
    EXPECT_EQ(refused.exitCode, 1);
    const QString& text = refused.standardOutput;
    // Operand k's row gives its number, its role (source for the first, additive for the rest) and
    // its file.
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("%1 (source|additive) +\\S*cube-%1.off").arg(k))))
            << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("steps +4 Booleans of two, each judged; step 3 refused")));
    // The open fifth cube is refused only at the step that first uses it, the third of four, and
    // the message names the operands of that step.
    EXPECT_TRUE(text.contains("refused (OperandInvalid): Boolean step 3 of 4 (operands 3-4 with operand 5): "
                              "Boolean additive: mesh is open"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QRegularExpression("try +--repair mends the operand .*; mesh-boolean analyze \\S*cube-5.off --mark")))
        << text.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("refused.stl")));
    const QJsonObject refusal =
        parseJson(runCli(QStringList{"union"} + broken + QStringList{"-o", dir.filePath("refused.stl"), "--json"}));
    EXPECT_EQ(refusal.value("refusedStep").toInteger(), 3);
    EXPECT_EQ(refusal.value("error").toString(), "OperandInvalid");

    // A union of a single file, without --items, is a usage error.
    EXPECT_EQ(runCli({"union", broken[0], "-o", output}).exitCode, 2);
}

TEST(CommandLine, ItemsMakeTheBuildItemsOfAPlateOperands)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    namespace Packages = ThreeMfPackages;
    // One sphere placed three times, each overlapping the next.
    const std::string plateXml = Packages::model(
        "<resources>" + Packages::meshObject(1, TestMeshes::icosphere(2, 1.0)) +
            "</resources><build><item objectid=\"1\"/><item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 1.2 0.1 0\"/>"
            "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 2.4 0 0.1\"/></build>",
        "unit=\"inch\"");
    const QString plate = dir.filePath("plate.3mf");
    {
        QFile file(plate);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Packages::package(plateXml));
    }
    const QString merged = dir.filePath("merged.3mf");
    // With --items, the single plate file yields one operand per build item: three spheres, each
    // overlapping the next.
    const CliRun run = runCli({"union", plate, "--items", "-o", merged, "--json", "--in-process"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString() << run.standardOutput.toStdString();
    const QJsonArray inputs = parseJson(run).value("inputs").toArray();
    ASSERT_EQ(inputs.size(), 3);
    for (int k = 0; k < 3; ++k) {
        // Items are numbered from 1, and each keeps the package's unit.
        EXPECT_EQ(inputs[k].toObject().value("item").toInteger(), k + 1);
        EXPECT_EQ(inputs[k].toObject().value("unit").toString(), "inch");
    }
    const MeshFileReading written = readMeshFile(merged);
    ASSERT_TRUE(written.read) << written.problem;
    EXPECT_EQ(written.unit, LengthUnit::Inch);
    const MeshAnalysisResult analysis = analyzeSource(written.mesh, MeshAnalysisOptions{});
    EXPECT_EQ(analysis.components, 1u);
    EXPECT_EQ(validateBooleanOperand(analysis).code, MeshValidationCode::Accepted);

    // Without --items the plate is one operand of three shells, and the hint says what helps.
    const CliRun whole = runCli({"union", plate, plate, "-o", dir.filePath("whole.3mf"), "--in-process"});
    EXPECT_EQ(whole.exitCode, 1);
    EXPECT_TRUE(whole.standardOutput.contains("holds 3 build items")) << whole.standardOutput.toStdString();
    EXPECT_TRUE(whole.standardOutput.contains("--items makes each item an operand of its own"));
    EXPECT_TRUE(runCli({"union", plate, "--items", "-o", merged}).standardOutput.contains("plate.3mf item 3"));
}

// A bar cut by two slabs in one call leaves three pieces, written as one package.
TEST(CommandLine, SplitIntoAThreeMfFileIsOnePackageOfOneObjectPerPiece)
{
    if (TestBackend::realMcut)
        GTEST_SKIP() << "pins the bundled engine's own answers (exact volumes of coplanar cuts)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    // The slabs span x 1 to 2 and 3 to 4, so the 5-long bar is left as three unit cubes.
    const QString bar = writeMesh(folder, "bar.off", TestMeshes::box({0, 0, 0}, {5, 1, 1}));
    const QString first = writeMesh(folder, "slab-1.off", TestMeshes::box({1, -1, -1}, {2, 2, 2}));
    const QString second = writeMesh(folder, "slab-2.off", TestMeshes::box({3, -1, -1}, {4, 2, 2}));
    const QString output = dir.filePath("pieces.3mf");
    const CliRun run = runCli({"difference", bar, first, second, "-o", output, "--shells", "--split", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
    const QJsonObject written = parseJson(run).value("output").toObject();
    // With a 3MF output, --split writes one package holding every piece, not numbered files.
    EXPECT_EQ(written.value("pieces").toArray(), QJsonArray{output});
    EXPECT_EQ(written.value("objects").toInteger(), 3);
    EXPECT_FALSE(QFile::exists(dir.filePath("pieces-1.3mf")));

    // With its second argument true, the reading also gives one mesh per build item, and that is
    // how each piece is checked below.
    const MeshFileReading package = readMeshFile(output, true);
    ASSERT_TRUE(package.read) << package.problem;
    EXPECT_EQ(package.buildItems, 3u);
    ASSERT_EQ(package.itemMeshes.size(), 3u);
    for (const PrintMesh& piece : package.itemMeshes) {
        const MeshAnalysisResult analysis = analyzeSource(piece, MeshAnalysisOptions{});
        EXPECT_NEAR(analysis.signedVolume, 1.0, 1e-12);
        EXPECT_EQ(validateBooleanOperand(analysis).code, MeshValidationCode::Accepted);
    }
    const CliRun text = runCli({"difference", bar, first, second, "-o", output, "--shells", "--split"});
    EXPECT_TRUE(text.standardOutput.contains("(3 pieces, an object and a build item each)"))
        << text.standardOutput.toStdString();
    // The package is the file written, so it may not be an input either.
    const QString barPackage = writeMesh(folder, "bar.3mf", TestMeshes::box({0, 0, 0}, {5, 1, 1}));
    const QByteArray before = fileBytes(barPackage);
    // The package is the only output, so naming an input as -o is refused with exit 2 and the
    // input stays byte for byte.
    EXPECT_EQ(runCli({"difference", barPackage, first, second, "-o", barPackage, "--shells", "--split"}).exitCode, 2);
    EXPECT_EQ(fileBytes(barPackage), before);
}

// An operand the acceptance rules refuse is refused with the rule's message, its
// analysis and a hint in both modes; an isolated run refuses it before any worker starts
// (here the named worker does not exist, so starting one would fail differently).
TEST(CommandLine, OperandsTheRulesRefuseAreRefusedBeforeTheWorker)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    PrintMesh nonFinite = TestMeshes::tetrahedron();
    nonFinite.vertices[1].x = std::nan("");
    const QString cube = examples + "/cube.off";
    const QString nan = writeMesh(folder, "nan.ply", nonFinite);
    const QString open = writeMesh(folder, "open.off", TestMeshes::openBox());
    const QString absent = dir.filePath("no-such-worker");
    struct Case {
        QStringList arguments;
        const char* error;
        const char* message;
        QString hinted;     // the file the hint names
        bool repairOffered; // a repair mends what was refused: the hint offers --repair first
    };
    const Case cases[] = {
        {{"union", cube, nan}, "OperandInvalid", "Boolean additive: mesh has non-finite vertices", nan, false},
        {{"difference", nan, cube}, "SourceInvalid", "Boolean source: mesh has non-finite vertices", nan, false},
        {{"intersection", cube, open}, "OperandInvalid", "Boolean clip: mesh is open", open, true},
        {{"difference", cube, open, "--shells"}, "OperandInvalid", "Boolean passage: mesh is open", open, true},
    };
    for (const Case& c : cases) {
        // Each case runs in process and with a worker path that does not exist. A refusal before
        // any worker starts gives the same answer in both modes.
        for (const QStringList& mode : {QStringList{"--in-process"}, QStringList{"--worker", absent}}) {
            const QStringList arguments = c.arguments + mode + QStringList{"-o", dir.filePath("out.off")};
            SCOPED_TRACE(arguments.join(' ').toStdString());
            const CliRun json = runCli(arguments + QStringList{"--json"});
            EXPECT_EQ(json.exitCode, 1);
            const QJsonObject report = parseJson(json);
            EXPECT_EQ(report.value("error").toString(), c.error);
            EXPECT_EQ(report.value("message").toString(), c.message);
            EXPECT_TRUE(report.value("sourceAnalysis").isObject());
            EXPECT_TRUE(report.value("operandAnalysis").isObject());
            // No worker ran, so there is no worker exit to report.
            EXPECT_TRUE(report.value("workerExit").isNull());
            const CliRun text = runCli(arguments);
            EXPECT_EQ(text.exitCode, 1);
            // When repair can mend the fault, here an open mesh, the hint offers --repair before
            // the analysis suggestion. A non-finite vertex gets only the analysis suggestion.
            const QString repair =
                c.repairOffered ? QStringLiteral("--repair mends the operand before the Boolean .*; ") : QString();
            EXPECT_TRUE(text.standardOutput.contains(QRegularExpression(
                "try +" + repair + "mesh-boolean analyze " + QRegularExpression::escape(c.hinted) + " --mark")))
                << text.standardOutput.toStdString();
            EXPECT_FALSE(QFile::exists(dir.filePath("out.off")));
        }
    }
}

// A worker that fails by its exit is reported by the cause its exit code or signal
// names, beside the fixed message, with what helps where something does. A stand-in
// worker ends the way the real one would; a crash by SIGABRT (6) is no worker's exit 6.
TEST(CommandLine, WorkerExitsAreReportedByTheirCause)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString cube = examples + "/cube.off";
    const QString sphere = examples + "/sphere.ply";
    struct Case {
        const char* mode;
        const char* cause;
        bool crashed;
        int code;
        const char* description;
        const char* hint; // empty: no hint
    };
    const Case cases[] = {
        {"exit-5", "ResultTooLarge", false, 5, "at most 100,000 triangles and 300,000 vertices",
         "--max-triangles 100000"},
        {"exit-6", "OutputUnopenable", false, 6, "could not create its result file", "TMPDIR"},
        {"exit-8", "Exception", false, 8, "out of memory", "a larger --memory (now 512 MiB"},
        {"exit-42", "Unknown", false, 42, "exit code 42, which it never uses", ""},
        {"abort", "Crashed", true, SIGABRT, "signal 6 (SIGABRT", ""},
        {"segfault", "Crashed", true, SIGSEGV, "(SIGSEGV", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The same worker program is linked under a name that contains the mode. The name is the
        // only thing that differs between cases, so the program's behaviour follows it.
        const QString worker = dir.filePath(QStringLiteral("standin-%1").arg(QLatin1String(c.mode)));
        ASSERT_TRUE(QFile::link(QStringLiteral(MORVANE_WORKER_STANDIN), worker));
        const QStringList arguments{"union", cube, sphere, "-o", dir.filePath("out.off"), "--worker", worker};
        const CliRun json = runCli(arguments + QStringList{"--json"});
        EXPECT_EQ(json.exitCode, 1);
        const QJsonObject report = parseJson(json);
        EXPECT_EQ(report.value("error").toString(), "BackendFailed");
        // The fixed message carries the exit code, or for a crash the signal number, such as 6 for
        // SIGABRT.
        EXPECT_EQ(report.value("message").toString(),
                  QStringLiteral("MCUT worker failed (exit %1); backend crash or resource limit contained; no result "
                                 "accepted.")
                      .arg(c.code));
        const QJsonObject exit = report.value("workerExit").toObject();
        // code, crashed and cause tell an exit with code 6 from a crash by signal 6.
        EXPECT_EQ(exit.value("code").toInt(-1), c.code);
        EXPECT_EQ(exit.value("crashed").toBool(), c.crashed);
        EXPECT_EQ(exit.value("cause").toString(), c.cause);
        EXPECT_TRUE(exit.value("description").toString().contains(QLatin1String(c.description)))
            << exit.value("description").toString().toStdString();
        const CliRun text = runCli(arguments);
        EXPECT_TRUE(text.standardOutput.contains(
            QRegularExpression("cause +" + QRegularExpression::escape(exit.value("description").toString()))))
            << text.standardOutput.toStdString();
        // A hint line appears exactly when the case has a hint.
        EXPECT_EQ(text.standardOutput.contains(QRegularExpression("try +" + QRegularExpression::escape(c.hint))),
                  QLatin1String(c.hint) != QLatin1String(""))
            << text.standardOutput.toStdString();
    }
    // A worker that succeeded has no exit to report.
    const CliRun success = runCli({"union", cube, sphere, "-o", dir.filePath("out.off"), "--json"});
    EXPECT_EQ(success.exitCode, 0);
    // A successful isolated Boolean reports workerExit as null.
    EXPECT_TRUE(parseJson(success).value("workerExit").isNull());
}

// A job past the worker's default limit is refused with a hint at --max-triangles, and
// runs isolated once the limit is raised; the refusal names the limit in force.
TEST(CommandLine, RaisedTriangleLimitsLetLargerJobsRunIsolated)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    // Two spheres of 29,700 triangles each: 59,400 together.
    const QString a = writeMesh(folder, "a.stl", TestMeshes::uvSphere(100, 150, 1.0));
    const QString b =
        writeMesh(folder, "b.stl", TestMeshes::translated(TestMeshes::uvSphere(100, 150, 1.0), {0.5, 0.1, 0.05}));
    const QString output = dir.filePath("united.stl");
    const QStringList job{"union", a, b, "-o", output};

    const CliRun refused = runCli(job);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.standardOutput.contains("exceeds 50,000 faces / 150,000 vertices"))
        << refused.standardOutput.toStdString();
    // The suggested limit is the job's own triangle total, 2 × 29,700 = 59,400.
    EXPECT_TRUE(refused.standardOutput.contains(QRegularExpression("try +--max-triangles 59400 ")))
        << refused.standardOutput.toStdString();
    EXPECT_FALSE(QFile::exists(output));

    const CliRun stillRefused = runCli(job + QStringList{"--max-triangles", "55000", "--json"});
    EXPECT_EQ(stillRefused.exitCode, 1);
    // The vertex limit is three times the triangle limit, as with the default 50,000 and 150,000,
    // so 55,000 triangles allow 165,000 vertices.
    EXPECT_EQ(parseJson(stillRefused).value("message").toString(),
              "MCUT worker input exceeds 55,000 faces / 165,000 vertices; no Boolean started.");

    const CliRun raised = runCli(job + QStringList{"--max-triangles", "60000", "--json"});
    const QJsonObject report = parseJson(raised);
    // At 60,000, no fewer than the 59,400 needed, the job runs isolated and is no longer refused
    // for its size.
    EXPECT_TRUE(report.value("isolated").toBool());
    EXPECT_NE(report.value("error").toString(), "ResourceLimit") << raised.standardOutput.toStdString();
    // Whether these two spheres unite is the backend's own answer: a real MCUT may refuse
    // their dispatch; the limit no longer stops them either way.
    if (TestBackend::realMcut)
        return;
    ASSERT_EQ(raised.exitCode, 0) << raised.standardOutput.toStdString();
    EXPECT_EQ(report.value("error").toString(), "None");
    EXPECT_TRUE(QFile::exists(output));
}

// Usage errors read alike and name what is wrong; a folder is named as a folder.
TEST(CommandLine, UsageErrorsNameWhatIsWrong)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString cube = examples + "/cube.off";
    ASSERT_TRUE(dir.mkdir("folder.off"));
    struct Case {
        QStringList arguments;
        int exitCode;
        QString line;
    };
    const Case cases[] = {
        {{"analyze", cube, "--bogus"}, 2, "mesh-boolean: unknown option --bogus; see --help\n"},
        {{"analyze", cube, "-x", "--bogus"}, 2, "mesh-boolean: unknown options -x, --bogus; see --help\n"},
        {{"union", cube, cube, "-o", dir.filePath("out.off"), "--deadline"},
         2,
         "mesh-boolean: missing value after '--deadline'; see --help\n"},
        {{"union", cube, cube, "-o", dir.filePath("a.off"), "-o", dir.filePath("b.off")},
         2,
         "mesh-boolean: --output is given 2 times ('" + dir.filePath("a.off") + "', '" + dir.filePath("b.off") +
             "'); give it once; see --help\n"},
        {{"analyze", cube, "--picture", dir.filePath("a.png"), "--picture", dir.filePath("b.png")},
         2,
         "mesh-boolean: --picture is given 2 times ('" + dir.filePath("a.png") + "', '" + dir.filePath("b.png") +
             "'); give it once; see --help\n"},
        {{"union", cube, cube, "-o", dir.filePath("out.off"), "--max-triangles", "10"},
         2,
         "mesh-boolean: --max-triangles needs a count from 50000 to 2000000, got '10'\n"},
        {{"union", cube, cube, "-o", dir.filePath("out.off"), "--max-triangles", "400000", "--memory", "600"},
         2,
         "mesh-boolean: --memory needs MiB from 714 to 8192 for --max-triangles 400000, got '600'\n"},
        {{"union", cube, cube, "-o", dir.filePath("out.off"), "--split"},
         2,
         "mesh-boolean: --split writes the pieces of a result of several shells, which only --shells accepts: add "
         "--shells; see --help\n"},
        {{"analyze", dir.filePath("folder.off")},
         3,
         "mesh-boolean: cannot read '" + dir.filePath("folder.off") + "': is a folder, not a mesh file\n"},
        {{"union", cube, folder.path(), "-o", dir.filePath("out.off")},
         3,
         "mesh-boolean: cannot read '" + folder.path() + "': is a folder, not a mesh file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.standardOutput, "");
        // The whole error stream is compared, so each message is fixed word for word and ends with
        // one newline.
        EXPECT_EQ(run.standardError, c.line);
    }
    // No usage error creates the output.
    EXPECT_FALSE(QFile::exists(dir.filePath("out.off")));
}

// Shells that touch have no nesting, and the text says so as the JSON does.
TEST(CommandLine, TouchingShellsHaveNoNestingInBothReports)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Two cubes meeting at one corner, each with its own vertex there.
    const QString corner =
        writeMesh(folder, "corner.off",
                  TestMeshes::combined(TestMeshes::box({0, 0, 0}, {1, 1, 1}), TestMeshes::box({1, 1, 1}, {2, 2, 2})));
    const QJsonObject shells = parseJson(runCli({"analyze", corner, "--shells", "--json"})).value("shells").toObject();
    EXPECT_TRUE(shells.value("nestingDecided").toBool());
    // The two cubes share only the corner (1, 1, 1). Nesting is decided, and the two shells are
    // listed as touching.
    EXPECT_EQ(shells.value("touching").toArray(), (QJsonArray{1, 2}));
    const CliRun text = runCli({"analyze", corner, "--shells"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.standardOutput.contains("shell 2 of 2: 12 triangles, volume 1 (wound outward), no nesting "
                                             "(shells touch)"))
        << text.standardOutput.toStdString();
    // Touching shells are reported as having no nesting, never as nesting not decided.
    EXPECT_FALSE(text.standardOutput.contains("nesting not decided")) << text.standardOutput.toStdString();
}

// A Boolean that leaves nothing says so in plain words, in the outcome line and in the
// JSON's emptyResult, whatever error and message the library gives for it.
TEST(CommandLine, ABooleanThatLeavesNothingSaysSo)
{
    if (TestBackend::realMcut)
        GTEST_SKIP() << "how the backend answers a covering passage or disjoint clip is the engine's own";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString unit = writeMesh(folder, "unit.off", TestMeshes::unitCube());
    const QString covering = writeMesh(folder, "covering.off", TestMeshes::box({-1, -1, -1}, {2, 2, 2}));
    const QString far = writeMesh(folder, "far.off", TestMeshes::box({3, 0, 0}, {4, 1, 1}));
    const QString slab = writeMesh(folder, "slab.off", TestMeshes::box({-1, -1, 0.4}, {2, 2, 0.6}));
    struct Case {
        QStringList arguments;
        const char* error;
        const char* outcome; // "" when something is left
    };
    // A covering passage and a disjoint clip leave nothing. The slab cut leaves two pieces and is
    // refused, but something is left. The far passage leaves the cube unchanged and succeeds.
    const Case cases[] = {
        {{"difference", unit, covering},
         "BackendFailed",
         "nothing is left: the passage covers the whole source (MCUT returned no fragments)"},
        {{"difference", unit, covering, "--in-process"},
         "BackendFailed",
         "nothing is left: the passage covers the whole source (MCUT returned no fragments)"},
        {{"intersection", unit, far}, "ResultRejected", "nothing is left (MCUT result: intersection is empty"},
        {{"difference", unit, slab}, "ResultRejected", ""},
        {{"difference", unit, far}, "None", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QStringList arguments = c.arguments + QStringList{"-o", dir.filePath("out.off")};
        const QJsonObject report = parseJson(runCli(arguments + QStringList{"--json"}));
        EXPECT_EQ(report.value("error").toString(), c.error);
        ASSERT_TRUE(report.value("emptyResult").isBool());
        // emptyResult is always a boolean, true exactly when the case expects "nothing is left".
        EXPECT_EQ(report.value("emptyResult").toBool(), std::string(c.outcome) != "");
        const CliRun text = runCli(arguments);
        EXPECT_EQ(text.standardOutput.contains("nothing is left"), std::string(c.outcome) != "")
            << text.standardOutput.toStdString();
        EXPECT_TRUE(text.standardOutput.contains(
            QRegularExpression("outcome +.*" + QRegularExpression::escape(QString::fromLatin1(c.outcome)))))
            << text.standardOutput.toStdString();
        // The successful case writes out.off, so it is removed before the next case runs.
        QFile::remove(dir.filePath("out.off"));
    }
}

// The shells a --shells verdict names are drawn in a finding colour of their own, named in
// the picture's key, and marked in the marked file; shells face on face are named as
// touching rather than as a self-intersection, which they stay without --shells.
TEST(CommandLine, ShellFaultsAreDrawnMarkedAndHintedByWhatToChange)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString cube = examples + "/cube.off";
    const QString insideOut =
        writeMesh(folder, "inside-out.off",
                  TestMeshes::combined(TestMeshes::box({0, 0, 0}, {4, 4, 4}), TestMeshes::box({1, 1, 1}, {3, 3, 3})));
    const QString faceOnFace =
        writeMesh(folder, "face-on-face.off",
                  TestMeshes::combined(TestMeshes::box({0, 0, 0}, {1, 1, 1}), TestMeshes::box({1, 0, 0}, {2, 1, 1})));
    const Rgb cyan{0, 190, 200};
    // Counts pixels of exactly the cyan marking colour. Shading or blending to any other shade is
    // not counted.
    const auto cyanPixels = [&cyan](const QString& path) {
        const QImage image(path);
        EXPECT_FALSE(image.isNull()) << path.toStdString();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == qRgb(cyan[0], cyan[1], cyan[2]) ? 1 : 0;
        return count;
    };

    // analyze: the cavity (shell 2, faces 12 to 23) in the picture and the marked file.
    const QString picture = dir.filePath("inside-out.png");
    const QString marked = dir.filePath("inside-out.ply");
    const CliRun analyzed = runCli({"analyze", insideOut, "--shells", "--picture", picture, "--mark", marked});
    EXPECT_EQ(analyzed.exitCode, 1);
    EXPECT_TRUE(analyzed.standardOutput.contains("cyan: in a shell at fault")) << analyzed.standardOutput.toStdString();
    EXPECT_GT(cyanPixels(picture), 1000);
    // The combined mesh has 24 faces. The second box, faces 12 to 23, is the inside-out cavity and
    // is cyan, while the rest stay grey.
    std::vector<Rgb> expected(24, grey);
    std::fill(expected.begin() + 12, expected.end(), cyan);
    expectMarkedColours(
        readMarkedPly(marked),
        TestMeshes::combined(TestMeshes::box({0, 0, 0}, {4, 4, 4}), TestMeshes::box({1, 1, 1}, {3, 3, 3})), expected);
    // Without --shells the verdict names no shell, and nothing is drawn so.
    ASSERT_TRUE(QFile::remove(picture));
    // The picture is redrawn without --shells. Only the pixel count matters here, so the exit code
    // is not checked.
    runCli({"analyze", insideOut, "--picture", picture});
    EXPECT_EQ(cyanPixels(picture), 0);

    // Each refusal gets a hint that says what to change, and its picture shows the shells
    // the verdict names.
    const QString corner =
        writeMesh(folder, "corner.off",
                  TestMeshes::combined(TestMeshes::box({0, 0, 0}, {1, 1, 1}), TestMeshes::box({1, 1, 1}, {2, 2, 2})));
    struct Case {
        QStringList arguments;
        const char* outcome;
        const char* hint;
    };
    // Each --shells refusal is paired with its hint: an inside-out shell asks for its faces to be
    // reversed, and touching or crossing shells ask to be moved apart. Each case's picture shows
    // the named shells in cyan.
    const Case cases[] = {
        {{"union", insideOut, cube},
         "SourceInvalid\\): Boolean source: shell 2 of 2 is inside out",
         "reverse the faces of that shell"},
        {{"difference", cube, corner, "--in-process"},
         "OperandInvalid\\): Boolean passage: shells 1 and 2 of 2",
         "move those shells apart"},
        {{"union", cube, faceOnFace},
         "OperandInvalid\\): Boolean additive: shells 1 and 2 of 2 touch or cross",
         "move those shells apart"},
        {{"union", cube, faceOnFace, "--in-process"},
         "OperandInvalid\\): Boolean additive: shells 1 and 2 of 2 touch or cross",
         "move those shells apart"},
    };
    const QString drawn = dir.filePath("refused.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run =
            runCli(c.arguments + QStringList{"--shells", "-o", dir.filePath("out.off"), "--picture", drawn});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardOutput.contains(QRegularExpression("outcome +refused \\(" + QString(c.outcome))))
            << run.standardOutput.toStdString();
        EXPECT_TRUE(run.standardOutput.contains(QRegularExpression("try +" + QRegularExpression::escape(c.hint))))
            << run.standardOutput.toStdString();
        // Shell faults are not offered the --mark analysis hint.
        EXPECT_FALSE(run.standardOutput.contains("--mark")) << run.standardOutput.toStdString();
        EXPECT_GT(cyanPixels(drawn), 1000);
        QFile::remove(drawn);
    }
    // Without --shells, shells face on face self-intersect as ever, and no shell is named.
    const CliRun plain = runCli({"union", cube, faceOnFace, "-o", dir.filePath("out.off"), "--picture", drawn});
    EXPECT_TRUE(plain.standardOutput.contains("refused (OperandInvalid): Boolean additive: mesh self-intersects"))
        << plain.standardOutput.toStdString();
    // Without --shells the faces meeting face on face are a plain self-intersection, and no shell
    // is drawn in cyan.
    EXPECT_EQ(cyanPixels(drawn), 0);
}
