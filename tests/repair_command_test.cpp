// mesh-boolean repair as a user runs it: real processes and real files. What is written
// is read back and judged by our own analysis and acceptance rules.
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "support/test_meshes.h"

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

struct CliRun {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(MESH_BOOLEAN_PROGRAM));
    process.setArguments(arguments);
    process.start();
    CliRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(3000);
        ADD_FAILURE() << "mesh-boolean did not finish";
        return run;
    }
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
        if (std::find(t.begin(), t.end(), 0u) != t.end())
            continue;
        if (std::find(t.begin(), t.end(), 1u) != t.end())
            std::swap(t[1], t[2]);
        kept.push_back(t);
    }
    sphere.triangles = kept;
    return sphere;
}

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
    const CliRun run = runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), output});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("fill holes: filled 1 hole")));
    EXPECT_TRUE(
        run.standardOutput.contains(QStringLiteral("split non-manifold places and orient faces: reversed 5 faces")));
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("mesh repaired")));
    const MeshFileReading reading = readMeshFile(output);
    ASSERT_TRUE(reading.read);
    EXPECT_EQ(validateBooleanOperand(analyzeSource(reading.mesh, MeshAnalysisOptions{})).code,
              MeshValidationCode::Accepted);

    // The JSON report carries the steps and both analyses.
    const CliRun json =
        runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), file("again.stl"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonObject document = QJsonDocument::fromJson(json.standardOutput.toUtf8()).object();
    EXPECT_EQ(document.value("command").toString(), "repair");
    EXPECT_EQ(document.value("error").toString(), "None");
    EXPECT_EQ(document.value("inputValidation").toObject().value("code").toString(), "Open");
    EXPECT_EQ(document.value("validation").toObject().value("code").toString(), "Accepted");
    EXPECT_EQ(document.value("resultAnalysis").toObject().value("boundaryEdges").toInteger(-1), 0);
    QStringList kinds;
    for (const QJsonValue& step : document.value("steps").toArray())
        kinds << step.toObject().value("kind").toString();
    // An open mesh may be a soup: welding runs, and here finds nothing to merge.
    EXPECT_EQ(kinds, QStringList({"WeldVertices", "OrientFaces", "StitchBorders", "FillHoles"}));
    EXPECT_TRUE(document.value("output").toObject().value("written").toBool());
}

TEST_F(RepairCommand, RefusesWithTheRemainingFaultsAndWritesNothing)
{
    const QString input = written("broken.off", brokenSphere());
    const QString output = file("repaired.off");
    const CliRun run = runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), output,
                               QStringLiteral("--max-hole-edges"), QStringLiteral("4")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("repair did not reach an accepted mesh: mesh is open")));
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("5 open edges")));
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("left 1 hole open (5 edges)")));
    EXPECT_FALSE(QFileInfo::exists(output));

    // The analysis of the same file points at repair.
    const CliRun analysis = runCli({QStringLiteral("analyze"), input});
    EXPECT_EQ(analysis.exitCode, 1);
    EXPECT_TRUE(analysis.standardOutput.contains(QStringLiteral("try          mesh-boolean repair ") + input));
}

TEST_F(RepairCommand, ValidMeshIsWrittenUnchangedWithNothingToRepair)
{
    const QString input = written("cube.off", unitCube());
    const QString output = file("same.off");
    const QString picture = file("same.png");
    const CliRun run =
        runCli({QStringLiteral("repair"), input, QStringLiteral("-o"), output, QStringLiteral("--picture"), picture});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("nothing to repair")));
    const MeshFileReading reading = readMeshFile(output);
    ASSERT_TRUE(reading.read);
    EXPECT_EQ(reading.mesh, unitCube());
    EXPECT_FALSE(QImage(picture).isNull());
}

TEST_F(RepairCommand, RefusesBadOptionsAsUsageErrors)
{
    const QString input = written("cube.off", unitCube());
    const QString output = file("out.off");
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
    for (const QStringList& arguments : wrong) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.standardOutput.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}
