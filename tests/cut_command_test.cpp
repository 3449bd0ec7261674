// mesh-boolean cut as a user runs it: real processes, real files and the real worker
// beside it. The halves written are read back and judged by our own analysis and
// acceptance rules.
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "geometry/vector_arithmetic.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "shells/multi_shell_validation.h"
#include "support/test_meshes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

// Outcome of one run of the program. exitCode stays -1 when the run times out or ends abnormally,
// so checks against 0, 1 or 2 then fail.
struct CliRun {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Runs the program with the given arguments and collects both streams only after it has finished.
// On a timeout it kills the process and records a non-fatal failure. It then returns the default
// CliRun, so the caller's ASSERT on exitCode stops the test.
CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(MESH_BOOLEAN_PROGRAM));
    process.setArguments(arguments);
    process.start();
    CliRun run;
    // The wait is two minutes because a cut can be slow in the worker. The extra three-second wait
    // after kill lets the process be reaped before QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(3000);
        ADD_FAILURE() << "mesh-boolean did not finish: " << arguments.join(' ').toStdString();
        return run;
    }
    // exitCode() is only meaningful after a normal exit; a crash maps to -1 rather than to
    // whatever code Qt reports.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Parses the whole of standard output as one JSON document. A parse error is recorded but not
// fatal. The returned object is then empty, so each later field check fails on its own instead of
// crashing.
QJsonObject parseJson(const CliRun& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.standardOutput.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.standardOutput.toStdString();
    return document.object();
}

// Volumes summed from triangles round in their last bits.
void expectVolume(double actual, double expected)
{
    // The tolerance scales with the expected value. For example, 750 allows a difference of
    // 7.5e-10.
    EXPECT_NEAR(actual, expected, 1e-12 * expected);
}

// Both ways the command runs a Boolean.
const QStringList modes[] = {{}, {QStringLiteral("--in-process")}};

// Each test gets its own fresh temporary folder. Every model and output path is built inside it by
// path(), so tests never see each other's files.
class CutCommand : public testing::Test {
  protected:
    QString path(const QString& name) const { return folder.filePath(name); }

    // Writes the mesh under the folder and expects writeMeshFile to report no problem. The path is
    // returned even on failure, so the later read reports the trouble.
    QString writeModel(const QString& name, const PrintMesh& mesh) const
    {
        const QString file = path(name);
        EXPECT_EQ(writeMeshFile(file, mesh, MeshFileWriting{}), "");
        return file;
    }

    // A written half read back, judged as production judges it; its analysis.
    MeshAnalysisResult acceptedHalf(const QString& file, bool acceptShells = false) const
    {
        const MeshFileReading reading = readMeshFile(file);
        EXPECT_TRUE(reading.read) << file.toStdString() << ": " << reading.problem;
        MeshAnalysisResult analysis = analyzeSource(reading.mesh, MeshAnalysisOptions{});
        EXPECT_EQ(validateSolid(reading.mesh, analysis, acceptShells).code, MeshValidationCode::Accepted);
        return analysis;
    }

    // Created with the fixture and removed with it, taking every written file along.
    QTemporaryDir folder;
};

} // namespace

// A 10×10×20 box has volume 2000. At z=12.5 the upper half is 10·10·7.5 = 750 and the lower is
// 10·10·12.5 = 1250. The -o name halves.stl yields halves-upper.stl and halves-lower.stl.
TEST_F(CutCommand, ABoxCutAcrossWritesTwoClosedHalvesWithExactVolumes)
{
    const QString model = writeModel(QStringLiteral("box.stl"), box({0, 0, 0}, {10, 10, 20}));
    // Runs once in the isolated worker (no extra argument) and once with --in-process; both must
    // give the same files and report.
    for (const QStringList& mode : modes) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        const CliRun run =
            runCli(QStringList{QStringLiteral("cut"), model, QStringLiteral("--plane"), QStringLiteral("z=12.5"),
                               QStringLiteral("-o"), path("halves.stl"), QStringLiteral("--json")} +
                   mode);
        // ASSERT returns from the whole test, so a failed first mode skips the second.
        ASSERT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
        EXPECT_EQ(run.standardError, "");
        const MeshAnalysisResult upper = acceptedHalf(path("halves-upper.stl"));
        const MeshAnalysisResult lower = acceptedHalf(path("halves-lower.stl"));
        expectVolume(upper.volume, 750.0);
        expectVolume(lower.volume, 1250.0);
        // Exact equality holds because an axis-aligned plane puts the cut vertices at exactly
        // 12.5.
        EXPECT_EQ(upper.bounds.minimum.z, 12.5);
        EXPECT_EQ(lower.bounds.maximum.z, 12.5);

        const QJsonObject json = parseJson(run);
        EXPECT_EQ(json["command"].toString(), "cut");
        // The report says isolated exactly when --in-process was not given.
        EXPECT_EQ(json["isolated"].toBool(), mode.isEmpty());
        EXPECT_EQ(json["status"].toString(), "Cuts");
        EXPECT_TRUE(json["succeeded"].toBool());
        EXPECT_EQ(json["plane"].toObject()["text"].toString(), "z=12.5");
        const QJsonArray halves = json["halves"].toArray();
        ASSERT_EQ(halves.size(), 2);
        // The halves array lists upper first, then lower.
        EXPECT_EQ(halves[0].toObject()["half"].toString(), "upper");
        EXPECT_EQ(halves[0].toObject()["path"].toString(), path("halves-upper.stl"));
        expectVolume(halves[0].toObject()["volume"].toDouble(), 750.0);
        expectVolume(halves[1].toObject()["volume"].toDouble(), 1250.0);
        // The lower half of a box is a single shell.
        EXPECT_EQ(halves[1].toObject()["shells"].toObject()["shells"].toArray().size(), 1);
        expectVolume(json["volumes"].toObject()["sum"].toDouble(), 2000.0);
        expectVolume(json["volumes"].toObject()["source"].toDouble(), 2000.0);
        EXPECT_EQ(json["output"].toObject()["files"].toArray().size(), 2);
    }
}

TEST_F(CutCommand, ASphereCutOffItsCentreAddsUpInTheTextReport)
{
    // OBJ keeps every double, so the written halves are the halves computed.
    const PrintMesh sphere = icosphere(3, 10.0);
    // The reference is the volume of the triangulated sphere itself, not of an ideal sphere, so
    // the two halves can add up to it.
    const double whole = analyzeSource(sphere, {}).volume;
    const QString model = writeModel(QStringLiteral("sphere.obj"), sphere);
    // Six numbers give a point and a normal; the text report below confirms point (0, 0, 3.3) and
    // normal (0.2, 0.1, 1). Without --json the report is plain text.
    const CliRun run = runCli({QStringLiteral("cut"), model, QStringLiteral("--plane"),
                               QStringLiteral("0, 0, 3.3, 0.2, 0.1, 1"), QStringLiteral("-o"), path("sphere.obj")});
    ASSERT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
    const double upper = acceptedHalf(path("sphere-upper.obj")).volume;
    const double lower = acceptedHalf(path("sphere-lower.obj")).volume;
    // The tilted plane creates new vertices at computed positions, so the sum is checked to 1e-9
    // relative rather than 1e-12.
    EXPECT_NEAR(upper + lower, whole, 1e-9 * whole);
    EXPECT_TRUE(run.standardOutput.startsWith(
        "cut of " + model + " by the plane through (0, 0, 3.3) with normal (0.2, 0.1, 1), in the isolated worker"))
        << run.standardOutput.toStdString();
    EXPECT_TRUE(run.standardOutput.contains("succeeded: both halves accepted"));
    // The report prints the model's volume with eight significant digits, matching
    // QString::number(whole, 'g', 8).
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("(the model: %1)").arg(QString::number(whole, 'g', 8))))
        << run.standardOutput.toStdString();
}

// Cutting the box at z=5 and keeping the lower half gives 10·10·5 = 500, and no upper file is
// written.
TEST_F(CutCommand, KeepWritesOnlyTheChosenHalf)
{
    const QString model = writeModel(QStringLiteral("box.ply"), box({0, 0, 0}, {10, 10, 20}));
    const CliRun run =
        runCli({QStringLiteral("cut"), model, QStringLiteral("--plane"), QStringLiteral("z=5"), QStringLiteral("-o"),
                path("part.ply"), QStringLiteral("--keep"), QStringLiteral("lower"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
    expectVolume(acceptedHalf(path("part-lower.ply")).volume, 500.0);
    EXPECT_FALSE(QFile::exists(path("part-upper.ply")));
    const QJsonObject json = parseJson(run);
    EXPECT_EQ(json["keep"].toString(), "lower");
    // Entry 0 is the upper half, which was neither wanted nor computed.
    EXPECT_FALSE(json["halves"].toArray()[0].toObject()["wanted"].toBool());
    EXPECT_FALSE(json["halves"].toArray()[0].toObject()["computed"].toBool());
    // With only one half computed there is no sum, so the field is null.
    EXPECT_TRUE(json["volumes"].toObject()["sum"].isNull());
}

// A 3MF output is one package holding both halves, so no suffixed files appear.
TEST_F(CutCommand, AThreeMfOutputHoldsBothHalvesAsObjects)
{
    const QString model = writeModel(QStringLiteral("box.stl"), box({0, 0, 0}, {10, 10, 20}));
    const CliRun run = runCli({QStringLiteral("cut"), model, QStringLiteral("--plane"), QStringLiteral("x=4"),
                               QStringLiteral("-o"), path("halves.3mf"), QStringLiteral("--in-process")});
    ASSERT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
    EXPECT_FALSE(QFile::exists(path("halves-upper.3mf")));
    // The second argument asks for the per-item meshes. Upper comes first: x from 4 to 10 gives
    // 6·10·20 = 1200; lower gives 4·10·20 = 800.
    const MeshFileReading package = readMeshFile(path("halves.3mf"), true);
    ASSERT_TRUE(package.read) << package.problem;
    ASSERT_EQ(package.itemMeshes.size(), 2u);
    expectVolume(analyzeSource(package.itemMeshes[0], {}).volume, 1200.0); // upper: x from 4 to 10
    expectVolume(analyzeSource(package.itemMeshes[1], {}).volume, 800.0);
    EXPECT_TRUE(run.standardOutput.contains("(2 halves, an object and a build item each)"))
        << run.standardOutput.toStdString();
}

// With --lay-flat each half must sit with its cut face on z=0, facing down. The halves must also
// be placed apart along x.
TEST_F(CutCommand, LayFlatPutsEachCutFaceOnThePlateFacingDown)
{
    const QString model = writeModel(QStringLiteral("sphere.obj"), icosphere(2, 10.0));
    // One axis-aligned plane and one tilted plane through the centre, with normal (1,1,1).
    for (const QString& plane : {QStringLiteral("z=4"), QStringLiteral("0,0,0,1,1,1")}) {
        SCOPED_TRACE(plane.toStdString());
        const CliRun run = runCli({QStringLiteral("cut"), model, QStringLiteral("--plane"), plane, QStringLiteral("-o"),
                                   path("flat.obj"), QStringLiteral("--lay-flat")});
        ASSERT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
        // An axis-aligned cut lands exactly on z=0. The tilted cut needs a rotation, so cap
        // vertices may miss zero by up to 1e-9.
        const double exactness = plane.startsWith('z') ? 0.0 : 1e-9;
        double upperEnd = 0.0;
        for (const QString& half : {QStringLiteral("upper"), QStringLiteral("lower")}) {
            SCOPED_TRACE(half.toStdString());
            // Validates the half; the mesh is read again below because acceptedHalf returns only
            // the analysis.
            acceptedHalf(path("flat-" + half + ".obj"));
            const PrintMesh mesh = readMeshFile(path("flat-" + half + ".obj")).mesh;
            double lowest = mesh.vertices.front().z;
            double downward = 0.0;
            double left = mesh.vertices.front().x;
            for (const Point& p : mesh.vertices) {
                lowest = std::min(lowest, p.z);
                left = std::min(left, p.x);
            }
            EXPECT_EQ(lowest, 0.0);
            for (const Triangle& t : mesh.triangles) {
                const Point a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
                // Only triangles with every vertex on the plate count as the cap; all others are
                // skipped.
                if (std::max({std::abs(a.z), std::abs(b.z), std::abs(c.z)}) > exactness)
                    continue;
                // The edge cross product has length twice the triangle's area, so -normal.z/2 adds
                // the area of a downward-facing cap triangle.
                const Point normal = cross(difference(b, a), difference(c, a));
                EXPECT_LT(normal.z, 0.0);
                downward -= normal.z / 2.0;
            }
            // A disc of radius 4 has area 16π ≈ 50.3, so the total cap area must exceed 50.
            EXPECT_GT(downward, 50.0); // the cap, a disc of radius above 4
            // The upper half is checked first, so its largest x is known when the lower half is
            // checked. The lower half must start to the right of it.
            if (half == QLatin1String("upper")) {
                for (const Point& p : mesh.vertices)
                    upperEnd = std::max(upperEnd, p.x);
            } else {
                EXPECT_GT(left, upperEnd); // the halves stand apart
            }
        }
    }
}

// Cut at z=12, the U's upper half is two separate pieces. It is refused with exit 1 unless
// --shells is given. With --shells the volumes are 800 and 2200.
TEST_F(CutCommand, AUShapeIsTwoPiecesAboveWhichOnlyShellsAccepts)
{
    const QString model = writeModel(QStringLiteral("u.stl"), uShape());
    const QStringList cut = {QStringLiteral("cut"), model,        QStringLiteral("--plane"), QStringLiteral("z=12"),
                             QStringLiteral("-o"),  path("u.stl")};
    for (const QStringList& mode : modes) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        const CliRun refused = runCli(cut + mode);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.standardOutput.contains("refused (ResultRejected): the upper half: "))
            << refused.standardOutput.toStdString();
        EXPECT_TRUE(refused.standardOutput.contains("--shells accepts")) << refused.standardOutput.toStdString();
        // A refusal writes neither half.
        EXPECT_FALSE(QFile::exists(path("u-upper.stl")) || QFile::exists(path("u-lower.stl")));

        const CliRun accepted = runCli(cut + mode + QStringList{QStringLiteral("--shells"), QStringLiteral("--json")});
        ASSERT_EQ(accepted.exitCode, 0) << accepted.standardOutput.toStdString();
        expectVolume(acceptedHalf(path("u-upper.stl"), true).volume, 800.0);
        expectVolume(acceptedHalf(path("u-lower.stl"), true).volume, 2200.0);
        const QJsonArray halves = parseJson(accepted)["halves"].toArray();
        // Upper has two shells (the arms), lower has one.
        EXPECT_EQ(halves[0].toObject()["shells"].toObject()["shells"].toArray().size(), 2);
        EXPECT_EQ(halves[1].toObject()["shells"].toObject()["shells"].toArray().size(), 1);
        // Outputs are removed so the next mode's "nothing written" check is not fooled by this
        // mode's files.
        QFile::remove(path("u-upper.stl"));
        QFile::remove(path("u-lower.stl"));
    }
}

// Exit 1 means the cut itself was refused, with the reason on standard output. Exit 2 means the
// arguments were wrong, with the message on standard error.
TEST_F(CutCommand, RefusalsSayWhyAndWriteNothing)
{
    const QString model = writeModel(QStringLiteral("box.stl"), box({0, 0, 0}, {10, 10, 20}));
    // Named so that the output out.stl would produce out-upper.stl, which is this input; that case
    // must be refused. The no-file check below therefore looks at out-lower.stl.
    const QString upperNamed = writeModel(QStringLiteral("out-upper.stl"), box({0, 0, 0}, {1, 1, 1}));
    // An open box that the acceptance rules refuse until --repair mends it.
    const QString open = writeModel(QStringLiteral("open.stl"), scaled(openBox(), 10.0));
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString inStandardOutput;
        QString inStandardError;
    };
    const Case cases[] = {
        {"a plane that misses",
         {model, "--plane", "z=40", "-o", path("out.stl")},
         1,
         "refused: the plane z=40 does not cut " + model + ": the model lies between z=0 and z=20",
         ""},
        {"a plane on a face",
         {model, "--plane", "z=0", "-o", path("out.stl")},
         1,
         "refused: the plane z=0 only touches " + model +
             ": the model lies between z=0 and z=20, so its lower half would be empty",
         ""},
        {"a zero normal",
         {model, "--plane", "0,0,5,0,0,0", "-o", path("out.stl")},
         2,
         "",
         "mesh-boolean: --plane '0,0,5,0,0,0': the plane's normal is zero\n"},
        {"a plane that is no number",
         {model, "--plane", "z=middle", "-o", path("out.stl")},
         2,
         "",
         "--plane needs x=, y= or z= a number, or six numbers"},
        {"five numbers", {model, "--plane", "1,2,3,4,5", "-o", path("out.stl")}, 2, "", "got '1,2,3,4,5'"},
        {"no plane", {model, "-o", path("out.stl")}, 2, "", "cut needs a plane"},
        {"an unknown half",
         {model, "--plane", "z=1", "--keep", "top", "-o", path("out.stl")},
         2,
         "",
         "--keep needs upper, lower or both, got 'top'"},
        {"--split",
         {model, "--plane", "z=1", "--split", "-o", path("out.stl")},
         2,
         "",
         "--split does not belong to cut"},
        {"an output that is the input", {upperNamed, "--plane", "z=0.5", "-o", path("out.stl")}, 2, "", "is the input"},
        {"a model the rules refuse",
         {open, "--plane", "z=5", "-o", path("out.stl")},
         1,
         "--repair mends the operand before the Boolean",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case lists only what follows the cut subcommand.
        const CliRun run = runCli(QStringList{QStringLiteral("cut")} + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardOutput.toStdString() << run.standardError.toStdString();
        EXPECT_TRUE(run.standardOutput.contains(c.inStandardOutput)) << run.standardOutput.toStdString();
        EXPECT_TRUE(run.standardError.contains(c.inStandardError)) << run.standardError.toStdString();
        EXPECT_FALSE(QFile::exists(path("out-lower.stl")));
        // Argument errors must print nothing on standard output.
        if (c.exitCode == 2) {
            EXPECT_EQ(run.standardOutput, "");
        }
    }
    // The model refused, repaired first: both halves.
    const CliRun repaired = runCli({QStringLiteral("cut"), open, QStringLiteral("--plane"), QStringLiteral("z=5"),
                                    QStringLiteral("-o"), path("out.stl"), QStringLiteral("--repair")});
    EXPECT_EQ(repaired.exitCode, 0) << repaired.standardOutput.toStdString();
    expectVolume(acceptedHalf(path("out-upper.stl")).volume, 500.0);
    expectVolume(acceptedHalf(path("out-lower.stl")).volume, 500.0);
}

// A cut-only option given to another command is an argument error, with an exact one-line message
// on standard error.
TEST_F(CutCommand, OptionsOfTheCutBelongToItAlone)
{
    const QString model = writeModel(QStringLiteral("box.stl"), box({0, 0, 0}, {1, 1, 1}));
    const CliRun run = runCli({QStringLiteral("union"), model, model, QStringLiteral("-o"), path("u.stl"),
                               QStringLiteral("--plane"), QStringLiteral("z=1")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardError, "mesh-boolean: --plane belongs to cut, not to union\n");
}
