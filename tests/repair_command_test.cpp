// mesh-boolean repair as a user runs it: real processes and real files. What is written
// is read back and judged by our own analysis and acceptance rules.
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "support/test_meshes.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

// Collects one run of the command; exitCode stays -1 when the process timed out or ended by a
// signal, so neither case can pass for exit 0, 1 or 2.
struct CliRun {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Runs MESH_BOOLEAN_PROGRAM with the given arguments and reads both streams whole after it exits.
// Nothing is written to its standard input.
CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(MESH_BOOLEAN_PROGRAM));
    process.setArguments(arguments);
    process.start();
    CliRun run;
    // The 120-second wait bounds a hung command. The process is killed and given 3 seconds to go,
    // the test is marked failed, and the run comes back with exit code -1 and empty output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(3000);
        ADD_FAILURE() << "mesh-boolean did not finish";
        return run;
    }
    // A crash or kill is not a normal exit, and exitCode() would mean nothing then, so -1 is kept.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A sphere with the fan around one corner left out and the fan around another reversed.
PrintMesh brokenSphere()
{
    PrintMesh sphere = icosphere(3, 10.0);
    std::vector<Triangle> kept;
    for (Triangle t : sphere.triangles) {
        // Every triangle using vertex 0 is dropped, cutting one hole where its fan was. The tests
        // below expect that hole to have 5 edges and to be filled as "1 hole".
        if (std::find(t.begin(), t.end(), 0u) != t.end())
            continue;
        // Swapping two corners reverses the winding of each remaining triangle around vertex 1.
        // Triangles that also used vertex 0 are already gone, and repair is expected to report
        // "reversed 5 faces".
        if (std::find(t.begin(), t.end(), 1u) != t.end())
            std::swap(t[1], t[2]);
        kept.push_back(t);
    }
    sphere.triangles = kept;
    return sphere;
}

// Each test gets its own temporary directory, removed with the fixture. written() records a failed
// write as a test failure but still returns the path, so the test goes on and fails at its later
// checks.
class RepairCommand : public ::testing::Test {
  protected:
    QString file(const char* name) const { return directory.filePath(QLatin1String(name)); }
    QString written(const char* name, const PrintMesh& mesh) const
    {
        const QString path = file(name);
        EXPECT_EQ(writeMeshFile(path, mesh, MeshFileWriting{}), "");
        return path;
    }
    QTemporaryDir directory;
};

} // namespace

TEST_F(RepairCommand, RepairsAFileAndWritesAnAcceptedMesh)
{
    const QString input = written("broken.stl", brokenSphere());
    const QString output = file("repaired.obj");
    // The output suffix .obj differs from the input's .stl, so the repaired mesh is written in
    // another format than it was read.
    const CliRun run = runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), output});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("fill holes: filled 1 hole")));
    EXPECT_TRUE(
        run.standardOutput.contains(QStringLiteral("split non-manifold places and orient faces: reversed 5 faces")));
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("mesh repaired")));
    // The written file is read back and judged by the library's own analysis and operand
    // validation, not by what the command printed.
    const MeshFileReading reading = readMeshFile(output);
    ASSERT_TRUE(reading.read);
    EXPECT_EQ(validateBooleanOperand(analyzeSource(reading.mesh, MeshAnalysisOptions{})).code,
              MeshValidationCode::Accepted);

    // The JSON report carries the steps and both analyses.
    const CliRun json =
        runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), file("again.stl"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0);
    // A malformed or empty standard output parses to an empty object, so the checks below fail
    // instead of crashing.
    const QJsonObject document = QJsonDocument::fromJson(json.standardOutput.toUtf8()).object();
    EXPECT_EQ(document.value("command").toString(), "repair");
    EXPECT_EQ(document.value("error").toString(), "None");
    // inputValidation describes the file as read; "Open" comes from the hole left around vertex 0.
    EXPECT_EQ(document.value("inputValidation").toObject().value("code").toString(), "Open");
    EXPECT_EQ(document.value("validation").toObject().value("code").toString(), "Accepted");
    EXPECT_EQ(document.value("resultAnalysis").toObject().value("boundaryEdges").toInteger(-1), 0);
    QStringList kinds;
    // The order of the step kinds is checked as well as their set, since the list is compared as a
    // whole.
    for (const QJsonValue& step : document.value("steps").toArray())
        kinds << step.toObject().value("kind").toString();
    // An open mesh may be a soup: welding runs, and here finds nothing to merge.
    EXPECT_EQ(kinds, QStringList({"WeldVertices", "OrientFaces", "StitchBorders", "FillHoles"}));
    EXPECT_TRUE(document.value("output").toObject().value("written").toBool());
}

TEST_F(RepairCommand, RefusesWithTheRemainingFaultsAndWritesNothing)
{
    // The same broken sphere in OFF form. A limit of 4 hole edges is below the 5-edge hole, so the
    // hole stays open and the repair must refuse.
    const QString input = written("broken.off", brokenSphere());
    const QString output = file("repaired.off");
    const CliRun run = runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), output,
                               QStringLiteral("--max-hole-edges"), QStringLiteral("4")});
    // Exit code 1 is a refused repair, set apart from the usage errors that give 2 in
    // RefusesBadOptionsAsUsageErrors.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("repair did not reach an accepted mesh: mesh is open")));
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("5 open edges")));
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("left 1 hole open (5 edges)")));
    // A refused repair must not leave even a partial output file behind.
    EXPECT_FALSE(QFileInfo::exists(output));

    // The analysis of the same file points at repair.
    const CliRun analysis = runCli({QStringLiteral("analyze"), input});
    EXPECT_EQ(analysis.exitCode, 1);
    // The suggestion names the input path exactly as given on the command line.
    EXPECT_TRUE(analysis.standardOutput.contains(QStringLiteral("try          mesh-boolean repair ") + input));
}

TEST_F(RepairCommand, ValidMeshIsWrittenUnchangedWithNothingToRepair)
{
    const QString input = written("cube.off", unitCube());
    const QString output = file("same.off");
    const QString picture = file("same.png");
    // --picture also asks for an image. QImage must load it, so a missing or unreadable file fails
    // the last check.
    const CliRun run =
        runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), output, QStringLiteral("--picture"), picture});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("nothing to repair")));
    const MeshFileReading reading = readMeshFile(output);
    ASSERT_TRUE(reading.read);
    // PrintMesh equality against a fresh unitCube() proves the round trip through OFF kept every
    // vertex and triangle.
    EXPECT_EQ(reading.mesh, unitCube());
    EXPECT_FALSE(QImage(picture).isNull());
}

TEST_F(RepairCommand, RefusesBadOptionsAsUsageErrors)
{
    const QString input = written("cube.off", unitCube());
    const QString output = file("out.off");
    // Each list is a usage error: no -o, a negative or NaN weld distance, a hole limit of 0 or
    // 10001, an infinite drop-small size, an output path equal to the input, and a weld option
    // given to analyze.
    const QStringList wrong[] = {
        {QStringLiteral("repair"), input},
        {QStringLiteral("repair"), input, QStringLiteral("-o"), output, QStringLiteral("--weld"), QStringLiteral("-1")},
        {QStringLiteral("repair"), input, QStringLiteral("-o"), output, QStringLiteral("--weld"),
         QStringLiteral("nan")},
        {QStringLiteral("repair"), input, QStringLiteral("-o"), output, QStringLiteral("--max-hole-edges"),
         QStringLiteral("0")},
        {QStringLiteral("repair"), input, QStringLiteral("-o"), output, QStringLiteral("--max-hole-edges"),
         QStringLiteral("10001")},
        {QStringLiteral("repair"), input, QStringLiteral("-o"), output, QStringLiteral("--drop-small"),
         QStringLiteral("inf")},
        {QStringLiteral("repair"), input, QStringLiteral("-o"), input},
        {QStringLiteral("analyze"), input, QStringLiteral("--weld"), QStringLiteral("0.1")},
    };
    // A usage error must exit with 2, print nothing on standard output and create no output file.
    for (const QStringList& arguments : wrong) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.standardOutput.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

// The steps run in the worker by default: the same mesh and the same report as in this
// process, but for where it ran and how long it took.
TEST_F(RepairCommand, RepairInTheWorkerGivesTheSameMeshAndReportAsInProcess)
{
    const QString input = written("broken.stl", brokenSphere());
    const CliRun isolated =
        runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), file("isolated.stl"), QStringLiteral("--json")});
    const CliRun inProcess = runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), file("in-process.stl"),
                                     QStringLiteral("--json"), QStringLiteral("--in-process")});
    ASSERT_EQ(isolated.exitCode, 0) << isolated.standardError.toStdString();
    ASSERT_EQ(inProcess.exitCode, 0) << inProcess.standardError.toStdString();
    // The copies are mutable so that the keys expected to differ between worker and in-process
    // runs can be removed before the whole objects are compared.
    QJsonObject fromWorker = QJsonDocument::fromJson(isolated.standardOutput.toUtf8()).object();
    QJsonObject fromProcess = QJsonDocument::fromJson(inProcess.standardOutput.toUtf8()).object();
    EXPECT_TRUE(fromWorker.value("isolated").toBool());
    EXPECT_FALSE(fromProcess.value("isolated").toBool());
    EXPECT_FALSE(fromWorker.value("steps").toArray().isEmpty());
    for (const char* key : {"isolated", "timings", "output"}) {
        fromWorker.remove(QLatin1String(key));
        fromProcess.remove(QLatin1String(key));
    }
    EXPECT_EQ(fromWorker, fromProcess);
    // The two written STL files are compared byte for byte, which is stricter than comparing the
    // meshes read back.
    QFile first(file("isolated.stl"));
    QFile second(file("in-process.stl"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), second.readAll());
}

// A worker that crashes, fails or hangs ends alone: the repair is refused
// by the cause, and nothing is written. A mesh with nothing to repair needs no worker.
TEST_F(RepairCommand, AFailingWorkerIsReportedByItsCauseAndNothingIsWritten)
{
    const QString input = written("broken.off", brokenSphere());
    const QString output = file("repaired.off");
    struct Case {
        const char* mode;
        // The worker-exit cause is compared with this string, so an empty string means the report
        // carries no cause.
        const char* cause; // empty: no worker exit (the deadline ended it)
        const char* message;
    };
    const Case cases[] = {
        {"segfault", "Crashed", "repair worker failed (exit 11); crash or resource limit contained"},
        {"exit-8", "Exception", "repair worker failed (exit 8); crash or resource limit contained"},
        {"hang", "", "repair worker exceeded its deadline; ended without a result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString worker = file("standin-") + QLatin1String(c.mode);
        ASSERT_TRUE(QFile::link(QStringLiteral(MORVANE_WORKER_STANDIN), worker));
        const CliRun run =
            runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), output, QStringLiteral("--worker"), worker,
                    QStringLiteral("--deadline"), QStringLiteral("1000"), QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
        const QJsonObject report = QJsonDocument::fromJson(run.standardOutput.toUtf8()).object();
        EXPECT_EQ(report.value("error").toString(), "WorkerFailed");
        EXPECT_TRUE(report.value("message").toString().startsWith(QLatin1String(c.message)))
            << report.value("message").toString().toStdString();
        EXPECT_EQ(report.value("workerExit").toObject().value("cause").toString(), QLatin1String(c.cause));
        EXPECT_EQ(report.value("inputValidation").toObject().value("code").toString(), "Open");
        // No result analysis exists when the worker produced nothing.
        EXPECT_TRUE(report.value("resultAnalysis").isNull());
    }
    // The segfault link made inside the loop is reused, so this check depends on the loop having
    // run that case first.
    const CliRun text = runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), output,
                                QStringLiteral("--worker"), file("standin-segfault")});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.standardOutput.contains(QStringLiteral("cause        the worker crashed: signal 11 (SIGSEGV")))
        << text.standardOutput.toStdString();

    const QString cube = written("cube.off", unitCube());
    // The worker path does not exist, yet the run must succeed: a valid mesh is written without
    // any worker being started.
    const CliRun valid = runCli({QStringLiteral("repair"), cube, QStringLiteral("-o"), output,
                                 QStringLiteral("--worker"), file("no-such-worker")});
    EXPECT_EQ(valid.exitCode, 0) << valid.standardOutput.toStdString();
    EXPECT_TRUE(valid.standardOutput.contains(QStringLiteral("nothing to repair")));
}

namespace {

// A flat strip of `cells` squares: one border of 2·cells + 2 edges, more than the
// largest hole a repair fills by default once cells reach 250.
PrintMesh strip(std::uint32_t cells)
{
    PrintMesh mesh;
    // Vertex 2i lies at (i, 0, 0) and 2i+1 at (i, 1, 0), so cells + 1 columns give 2·cells + 2
    // vertices.
    for (std::uint32_t i = 0; i <= cells; ++i)
        mesh.vertices.insert(mesh.vertices.end(), {{double(i), 0, 0}, {double(i), 1, 0}});
    for (std::uint32_t i = 0; i < cells; ++i) {
        // Two triangles per square, both wound the same way around the shared diagonal from 2i+2
        // to 2i+1. For 3 cells that is 6 triangles and a border of 8 edges.
        mesh.triangles.push_back({2 * i, 2 * i + 2, 2 * i + 1});
        mesh.triangles.push_back({2 * i + 1, 2 * i + 2, 2 * i + 3});
    }
    return mesh;
}

} // namespace

// --repair: a refused operand is repaired (in the worker) and the Boolean goes ahead; one
// that cannot be repaired is refused as without --repair, with what the repair left.
TEST_F(RepairCommand, RepairOptionRepairsARefusedOperandBeforeTheBoolean)
{
    const QString sphere = written("broken.stl", brokenSphere());
    // The second operand is a unit cube scaled by 4 and moved; it is a closed valid mesh that
    // needs no repair.
    const QString cube = written("cube.off", translated(scaled(unitCube(), 4.0), {7.3, -1.9, -2.1}));
    const QString output = file("cut.stl");
    const QStringList difference{QStringLiteral("difference"), sphere, cube, QStringLiteral("-o"), output};

    // Without --repair the broken sphere is refused as an operand and nothing is written.
    const CliRun plain = runCli(difference);
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(output));

    const CliRun text = runCli(difference + QStringList{QStringLiteral("--repair")});
    EXPECT_EQ(text.exitCode, 0) << text.standardOutput.toStdString() << text.standardError.toStdString();
    // The table shows the operand as the Boolean took it: repaired, and accepted.
    EXPECT_TRUE(text.standardOutput.contains(QStringLiteral("repaired  source ") + sphere +
                                             QStringLiteral(": weld vertices: merged 0 vertices; split non-manifold "
                                                            "places and orient faces: reversed 5 faces")))
        << text.standardOutput.toStdString();
    const MeshFileReading reading = readMeshFile(output);
    ASSERT_TRUE(reading.read);
    EXPECT_EQ(validateBooleanOperand(analyzeSource(reading.mesh, MeshAnalysisOptions{})).code,
              MeshValidationCode::Accepted);

    const CliRun json = runCli(
        difference + QStringList{QStringLiteral("--repair"), QStringLiteral("--json"), QStringLiteral("--in-process")});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonObject document = QJsonDocument::fromJson(json.standardOutput.toUtf8()).object();
    const QJsonArray repairs = document.value("repairs").toArray();
    // The repairs array has one entry per operand, in argument order. The second is null because
    // the cube was accepted as it stood and was not repaired.
    ASSERT_EQ(repairs.size(), 2);
    EXPECT_EQ(repairs[0].toObject().value("error").toString(), "None");
    EXPECT_EQ(repairs[0].toObject().value("validation").toObject().value("code").toString(), "Accepted");
    EXPECT_TRUE(repairs[1].isNull());
    EXPECT_EQ(document.value("error").toString(), "None");

    // A passage with a border longer than any hole a repair fills stays refused.
    const QString open = written("strip.off", strip(260));
    const CliRun refused = runCli({QStringLiteral("difference"), sphere, open, QStringLiteral("-o"), output,
                                   QStringLiteral("--repair"), QStringLiteral("--json")});
    EXPECT_EQ(refused.exitCode, 1);
    const QJsonObject report = QJsonDocument::fromJson(refused.standardOutput.toUtf8()).object();
    EXPECT_EQ(report.value("error").toString(), "OperandInvalid");
    EXPECT_EQ(report.value("message").toString(), "Boolean passage: mesh is open");
    // The second repairs entry belongs to the strip. It is refused as NotRepaired with the same
    // fault that the Boolean reports for its passage.
    const QJsonObject passage = report.value("repairs").toArray()[1].toObject();
    EXPECT_EQ(passage.value("error").toString(), "NotRepaired");
    EXPECT_EQ(passage.value("message").toString(), "repair did not reach an accepted mesh: mesh is open");
}
