// The worker executable as a real process on real workspaces: every exit code, the
// bytes of "output.bin", and the containment it puts on itself.
#include "boolean/mesh_boolean_service.h"
#include "boolean/worker_protocol.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "support/process_sandbox.h"
#include "support/test_backend.h"
#include "support/test_meshes.h"
#include "worker/bounded_geometry_worker.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <new>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZedirOruveved;

namespace {

constexpr int workerBoundMs = 120000;

struct WorkerRun {
    bool normalExit = false;
    int exitCode = -1;
    QByteArray printed; // standard output and standard error together
};

WorkerRun runWorkerProcess(const QStringList& arguments, const QString& workingDirectory = {})
{
    QProcess worker;
    worker.setProgram(ProcessSandbox::workerProgram());
    worker.setArguments(arguments);
    worker.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        worker.setWorkingDirectory(workingDirectory);
    worker.start();
    WorkerRun run;
    if (!worker.waitForFinished(workerBoundMs)) {
        worker.kill();
        worker.waitForFinished(3000);
        ADD_FAILURE() << "the worker did not end within " << workerBoundMs << " ms";
        return run;
    }
    run.normalExit = worker.exitStatus() == QProcess::NormalExit;
    run.exitCode = worker.exitCode();
    run.printed = worker.readAll();
    return run;
}

// `count` separate right triangles in a row along x: valid to read, open to judge, and
// cheap to analyse because no two of them come near each other.
PrintMesh triangleRow(std::uint32_t count, double y = 0.0)
{
    PrintMesh mesh;
    mesh.vertices.reserve(3 * count);
    mesh.triangles.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const double x = 2.0 * i;
        mesh.vertices.insert(mesh.vertices.end(), {{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}});
        mesh.triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    return mesh;
}

// A slab whose top is a row of `ridges` roof-shaped ridges running along x: a prism over
// the zigzag profile z(y), extruded from x = 0 to x = length, closed and wound outwards.
PrintMesh ridgedSlab(std::uint32_t ridges, double width, double length)
{
    const std::uint32_t columns = 2 * ridges + 1; // profile points along y
    PrintMesh mesh;
    for (const double x : {0.0, length})
        for (std::uint32_t i = 0; i < columns; ++i) {
            const double y = width * i / (columns - 1);
            mesh.vertices.push_back({x, y, 0.0});                     // bottom
            mesh.vertices.push_back({x, y, i % 2 == 1 ? 2.0 : 1.0}); // top
        }
    const auto bottom = [&](std::uint32_t end, std::uint32_t i) { return 2 * (end * columns + i); };
    const auto top = [&](std::uint32_t end, std::uint32_t i) { return 2 * (end * columns + i) + 1; };
    for (std::uint32_t i = 0; i + 1 < columns; ++i) {
        mesh.triangles.push_back({top(0, i), top(1, i), top(1, i + 1)});
        mesh.triangles.push_back({top(0, i), top(1, i + 1), top(0, i + 1)});
        mesh.triangles.push_back({bottom(0, i), bottom(0, i + 1), bottom(1, i + 1)});
        mesh.triangles.push_back({bottom(0, i), bottom(1, i + 1), bottom(1, i)});
        mesh.triangles.push_back({bottom(1, i), bottom(1, i + 1), top(1, i + 1)});
        mesh.triangles.push_back({bottom(1, i), top(1, i + 1), top(1, i)});
        mesh.triangles.push_back({bottom(0, i), top(0, i + 1), bottom(0, i + 1)});
        mesh.triangles.push_back({bottom(0, i), top(0, i), top(0, i + 1)});
    }
    const std::uint32_t last = columns - 1;
    mesh.triangles.push_back({bottom(0, 0), bottom(1, 0), top(1, 0)});
    mesh.triangles.push_back({bottom(0, 0), top(1, 0), top(0, 0)});
    mesh.triangles.push_back({bottom(0, last), top(0, last), top(1, last)});
    mesh.triangles.push_back({bottom(0, last), top(1, last), bottom(1, last)});
    return mesh;
}

// The same slab turned a quarter about z and upside down (two reflections, so still wound
// outwards), lifted so that its ridges reach down between the first slab's ridges.
PrintMesh crossingSlab(std::uint32_t ridges, double width, double length, Point offset)
{
    PrintMesh mesh = ridgedSlab(ridges, width, length);
    for (Point& p : mesh.vertices)
        p = {p.y + offset.x, p.x + offset.y, offset.z - p.z};
    return mesh;
}

QByteArray utf16BigEndian(const QString& text)
{
    QByteArray bytes;
    for (const QChar unit : text) {
        bytes.append(static_cast<char>(unit.unicode() >> 8));
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    }
    return bytes;
}

QByteArray bigEndian32(std::uint32_t value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    return bytes;
}

// The head of "output.bin" as the worker must write it: format number, status, message.
QByteArray expectedHead(std::uint32_t status, const QString& message)
{
    const QByteArray text = utf16BigEndian(message);
    return bigEndian32(1) + bigEndian32(status) + bigEndian32(static_cast<std::uint32_t>(text.size())) + text;
}

class WorkerProcess : public testing::Test {
protected:
    QString workspacePath() const { return workspace.path(); }
    QString inputPath() const { return QDir(workspace.path()).filePath(QStringLiteral("input.bin")); }
    QString outputPath() const { return QDir(workspace.path()).filePath(QStringLiteral("output.bin")); }

    void writeInput(const PrintMesh& source, const PrintMesh& operand, bool subtract = false)
    {
        ASSERT_EQ(McutWorkerProtocol::writeInputFile(inputPath(), {subtract, source, operand}),
                  McutWorkerProtocol::WriteOutcome::Written);
    }
    QByteArray inputBytes() const
    {
        QFile file(inputPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void replaceInput(const QByteArray& bytes)
    {
        QFile file(inputPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray outputBytes() const
    {
        QFile file(outputPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Runs the worker on the workspace and expects it to end normally, silently, with `code`.
    // The worker itself prints nothing; a real MCUT prints its notice at every dispatch
    // (the parent never reads it), so a run that dispatches is held silent on the engine only.
    void expectExitCode(int code, bool dispatches = false)
    {
        const WorkerRun run = runWorkerProcess({workspacePath()});
        EXPECT_TRUE(run.normalExit);
        EXPECT_EQ(run.exitCode, code);
        if (!dispatches || !TestBackend::realMcut) {
            EXPECT_TRUE(run.printed.isEmpty()) << run.printed.constData();
        }
    }

    void TearDown() override { EXPECT_TRUE(ProcessSandbox::childProcesses().empty()); }

    QTemporaryDir workspace;
};

TEST_F(WorkerProcess, RefusesAnyArgumentCountButOneBeforeTouchingAFile)
{
    writeInput(TestMeshes::unitCube(), TestMeshes::translated(TestMeshes::unitCube(), {0.5, 0.5, 0.5}));
    for (const QStringList& arguments : {QStringList{}, QStringList{workspacePath(), workspacePath()}}) {
        const WorkerRun run = runWorkerProcess(arguments);
        EXPECT_TRUE(run.normalExit);
        EXPECT_EQ(run.exitCode, 2) << arguments.size() << " arguments";
        EXPECT_TRUE(run.printed.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(outputPath()));
}

TEST_F(WorkerProcess, EndsWith3WhenTheInputIsMissingOrOverSixteenMebibytes)
{
    expectExitCode(3);

    // Exactly 16 MiB is still read (and then refused as malformed); one byte more is not opened.
    writeInput(TestMeshes::unitCube(), TestMeshes::unitCube());
    QByteArray bytes = inputBytes();
    bytes.append(QByteArray(16777216 - bytes.size(), '\0'));
    replaceInput(bytes);
    expectExitCode(4);
    replaceInput(bytes + QByteArray(1, '\0'));
    expectExitCode(3);
    EXPECT_FALSE(QFile::exists(outputPath()));
}

TEST_F(WorkerProcess, EndsWith4OnAMalformedInput)
{
    writeInput(TestMeshes::unitCube(), TestMeshes::tetrahedron());
    const QByteArray valid = inputBytes();

    QByteArray badFormat = valid;
    badFormat[3] = 2;
    QByteArray badIndex = valid;
    badIndex[valid.size() - 1] = 4; // the tetrahedron's last index, equal to its vertex count

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"format number 2", badFormat},
        {"index equal to the vertex count", badIndex},
        {"one byte cut off", valid.left(valid.size() - 1)},
        {"one byte after operand B", valid + QByteArray(1, '\0')},
        {"only the head", valid.left(5)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        replaceInput(testCase.bytes);
        expectExitCode(4);
        EXPECT_FALSE(QFile::exists(outputPath()));
    }
}

TEST_F(WorkerProcess, LimitsTheTrianglesOfBothOperandsTogether)
{
    // 25,000 and 25,001 triangles are each within their own limit, but not together.
    writeInput(triangleRow(25000), triangleRow(25001, 5.0));
    expectExitCode(4);
    EXPECT_FALSE(QFile::exists(outputPath()));

    // 25,000 and 25,000 (150,000 vertices together) are read; the open source is then refused
    // by the Boolean, which is no failure of the worker.
    writeInput(triangleRow(25000), triangleRow(25000, 5.0));
    expectExitCode(0);
    QDataStream stream(outputBytes());
    stream.setVersion(20);
    std::int32_t format = 0;
    std::int32_t status = 0;
    stream >> format >> status;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(status, static_cast<std::int32_t>(MeshBooleanError::SourceInvalid));

    // Vertices are limited per operand only: 150,000 each pass the reading.
    PrintMesh source = triangleRow(10);
    PrintMesh operand = triangleRow(10, 5.0);
    source.vertices.resize(150000, Point{-1, -1, -1});
    operand.vertices.resize(150000, Point{-2, -2, -2});
    writeInput(source, operand);
    expectExitCode(0);
}

TEST_F(WorkerProcess, WritesARefusalAsHeadAndMessageOnly)
{
    writeInput(TestMeshes::openBox(), TestMeshes::unitCube(), true);
    expectExitCode(0);
    EXPECT_EQ(outputBytes(), expectedHead(1, QStringLiteral("Boolean source: mesh is open")));

    writeInput(TestMeshes::unitCube(), TestMeshes::openBox(), true);
    expectExitCode(0);
    EXPECT_EQ(outputBytes(), expectedHead(2, QStringLiteral("Boolean passage: mesh is open")));
}

TEST_F(WorkerProcess, WritesAValidatedUnionAndDifference)
{
    const PrintMesh cube = TestMeshes::unitCube();
    const PrintMesh shifted = TestMeshes::translated(TestMeshes::unitCube(), {0.5, 0.5, 0.5});
    const struct {
        bool subtract;
        const char* message;
    } cases[] = {
        {false, "MCUT Boolean union independently validated"},
        {true, "MCUT Boolean difference independently validated"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        writeInput(cube, shifted, testCase.subtract);
        expectExitCode(0, true);

        const QByteArray bytes = outputBytes();
        const QByteArray head = expectedHead(0, QString::fromLatin1(testCase.message));
        ASSERT_EQ(bytes.left(head.size()), head);
        QDataStream stream(bytes.mid(head.size()));
        stream.setVersion(20);
        PrintMesh mesh;
        ASSERT_TRUE(McutWorkerProtocol::readMesh(stream, mesh, McutWorkerProtocol::resultFaceLimit));
        EXPECT_TRUE(stream.atEnd());
        EXPECT_EQ(bytes.size(), head.size() + 8 + 24 * qsizetype(mesh.vertices.size()) +
                                    12 * qsizetype(mesh.triangles.size()));
        const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
        EXPECT_EQ(validateBooleanOperand(analysis).code, MeshValidationCode::Accepted);
        // Exactly the mesh the pipeline gives in this process.
        const MeshBooleanResult expected = testCase.subtract ? McutMeshBooleanService::subtractInWorker(cube, shifted)
                                                             : McutMeshBooleanService::uniteInWorker(cube, shifted);
        EXPECT_EQ(mesh, expected.mesh);
    }
}

TEST_F(WorkerProcess, WritesNoResultOverTheExchangeLimit)
{
    // Two ridged slabs crossing at right angles: every ridge of one cuts every ridge of the
    // other, so 2,376 triangles in come out as about 112,000.
    if (ProcessSandbox::addressSanitizerBuild())
        GTEST_SKIP() << "the crossing takes minutes under AddressSanitizer; the plain build runs it";
    if (TestBackend::realMcut)
        GTEST_SKIP() << "a real MCUT takes minutes for the crossing; the engine's build runs it";
    const PrintMesh first = ridgedSlab(74, 10.0, 10.0);
    const PrintMesh second = crossingSlab(74, 10.0, 10.0, {0.0137, 0.0291, 3.5031});
    ASSERT_EQ(validateBooleanOperand(analyzeSource(first, MeshAnalysisOptions{})).code, MeshValidationCode::Accepted);
    ASSERT_EQ(validateBooleanOperand(analyzeSource(second, MeshAnalysisOptions{})).code, MeshValidationCode::Accepted);
    writeInput(first, second);
    expectExitCode(5, true);
    EXPECT_FALSE(QFile::exists(outputPath()));
}

TEST_F(WorkerProcess, AnEmptyArgumentNamesTheCurrentDirectory)
{
    writeInput(TestMeshes::openBox(), TestMeshes::unitCube());
    const WorkerRun run = runWorkerProcess({QString()}, workspacePath());
    EXPECT_TRUE(run.normalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(outputBytes(), expectedHead(1, QStringLiteral("Boolean source: mesh is open")));
}

TEST_F(WorkerProcess, EndsWith6WhenTheOutputCannotBeOpened)
{
    // Tests run as root, so permissions would not stop the worker: a directory does.
    writeInput(TestMeshes::openBox(), TestMeshes::unitCube());
    ASSERT_TRUE(QDir(workspacePath()).mkdir(QStringLiteral("output.bin")));
    expectExitCode(6);
}

TEST_F(WorkerProcess, EndsWith7WhenTheOutputCannotBeFlushed)
{
    // A device that is always full opens for writing and refuses the bytes.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this machine";
    writeInput(TestMeshes::openBox(), TestMeshes::unitCube());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), outputPath()));
    expectExitCode(7);
}

// Runs `body` in a forked child and returns its exit code (or 128 + signal).
template <typename Body> int inChildProcess(Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(60); // a child that hangs dies instead of stalling the suite
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(WorkerContainment, ARequestBeyondTheCapFailsInsideTheProcess)
{
    if (ProcessSandbox::addressSanitizerBuild())
        GTEST_SKIP() << "the address-space cap cannot coexist with AddressSanitizer's shadow memory";
    const int code = inChildProcess([] {
        if (!BoundedGeometryWorker::constrainChild())
            return 2;
        try {
            void* gibibyte = ::operator new(std::size_t{1} << 30);
            ::operator delete(gibibyte);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "2: containment refused, 1: the request was granted";
}

TEST(WorkerContainment, CapsMemoryBansCoreFilesAndDiesWithItsParent)
{
    const bool capped = !ProcessSandbox::addressSanitizerBuild();
    const int code = inChildProcess([capped] {
        if (!BoundedGeometryWorker::constrainChild())
            return 1;
        rlimit memory{};
        rlimit core{};
        int deathSignal = 0;
        getrlimit(RLIMIT_AS, &memory);
        getrlimit(RLIMIT_CORE, &core);
        prctl(PR_GET_PDEATHSIG, &deathSignal);
        int faults = 0;
        if (capped && (memory.rlim_cur != BoundedGeometryWorker::memoryCapBytes || memory.rlim_max != memory.rlim_cur))
            faults |= 2;
        if (core.rlim_cur != 0 || core.rlim_max != 0)
            faults |= 4;
        if (deathSignal != SIGKILL)
            faults |= 8;
        return faults;
    });
    EXPECT_EQ(code, 0) << "1: refused, 2: memory cap, 4: core files, 8: death signal";
}

TEST(WorkerContainment, KeepsAStricterCapInForce)
{
    if (ProcessSandbox::addressSanitizerBuild())
        GTEST_SKIP() << "the address-space cap cannot coexist with AddressSanitizer's shadow memory";
    const int code = inChildProcess([] {
        const rlim_t stricter = rlim_t{384} << 20;
        const rlimit preset{stricter, stricter};
        if (setrlimit(RLIMIT_AS, &preset) != 0)
            return 3;
        if (!BoundedGeometryWorker::constrainChild())
            return 1;
        rlimit memory{};
        getrlimit(RLIMIT_AS, &memory);
        return memory.rlim_cur == stricter ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "3: preset refused, 1: containment refused, 2: cap raised";
}

} // namespace
