// The worker executable as a real process on real workspaces: every exit code, the
// bytes of "output.bin", and the containment it puts on itself.
#include "boolean/mesh_boolean_service.h"
#include "exchange/worker_protocol.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "support/byte_encoders.h"
#include "support/pipeline_run.h"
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

// Bound on one worker run, 120 s; after that the run is killed and counted as a failure.
constexpr int workerBoundMs = 120000;

// The defaults, abnormal exit and code -1, are what a timed-out run returns.
struct WorkerRun {
    bool normalExit = false;
    int exitCode = -1;
    QByteArray printed; // standard output and standard error together
};

// Starts the worker program with the given arguments and blocks until it ends; an empty working
// directory keeps the one this process has.
WorkerRun runWorkerProcess(const QStringList& arguments, const QString& workingDirectory = {})
{
    QProcess worker;
    worker.setProgram(ProcessSandbox::workerProgram());
    worker.setArguments(arguments);
    // Merged channels put standard output and standard error in one buffer, so one emptiness check
    // covers both.
    worker.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        worker.setWorkingDirectory(workingDirectory);
    worker.start();
    WorkerRun run;
    if (!worker.waitForFinished(workerBoundMs)) {
        worker.kill();
        // Waits up to 3 s after the kill so the killed child is reaped and TearDown finds no
        // process left.
        worker.waitForFinished(3000);
        ADD_FAILURE() << "the worker did not end within " << workerBoundMs << " ms";
        return run;
    }
    run.normalExit = worker.exitStatus() == QProcess::NormalExit;
    run.exitCode = worker.exitCode();
    // Read once the process has ended, so this holds all it printed.
    run.printed = worker.readAll();
    return run;
}

// A slab whose top is a row of `ridges` roof-shaped ridges running along x: a prism over
// the zigzag profile z(y), extruded from x = 0 to x = length, closed and wound outwards.
PrintMesh ridgedSlab(std::uint32_t ridges, double width, double length)
{
    // For ridges = 74 there are 149 profile points, so 2 ends × 149 × 2 = 596 vertices and 148
    // gaps × 8 + 4 = 1188 triangles; two such slabs make the 2,376 triangles of the exchange-limit
    // test.
    const std::uint32_t columns = 2 * ridges + 1; // profile points along y
    PrintMesh mesh;
    for (const double x : {0.0, length})
        for (std::uint32_t i = 0; i < columns; ++i) {
            // Evenly spaced: i = 0 gives y = 0, and the last point gives y = width.
            const double y = width * i / (columns - 1);
            mesh.vertices.push_back({x, y, 0.0});                    // bottom
            // Odd points are ridge tops at z = 2 and even points are valleys at z = 1; the bottom
            // is flat at z = 0.
            mesh.vertices.push_back({x, y, i % 2 == 1 ? 2.0 : 1.0}); // top
        }
    // Vertices come in bottom/top pairs, all of end 0 (x = 0) before end 1 (x = length). With 3
    // columns, bottom(1, 2) = 2 × (3 + 2) = 10 and top(1, 2) = 11.
    const auto bottom = [&](std::uint32_t end, std::uint32_t i) { return 2 * (end * columns + i); };
    const auto top = [&](std::uint32_t end, std::uint32_t i) { return 2 * (end * columns + i) + 1; };
    // Each gap between neighbouring profile points gets eight triangles: two on the top surface,
    // two on the bottom, and two on each end wall at x = length and x = 0.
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
    // The last four triangles close the long sides at y = 0 and y = width.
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
    // Maps (x, y, z) to (y + ox, x + oy, oz − z). With oz = 3.5031 the second slab's peaks sit at
    // 1.5031 and its valleys at 2.5031, so they reach below the first slab's peaks at z = 2.
    PrintMesh mesh = ridgedSlab(ridges, width, length);
    for (Point& p : mesh.vertices)
        p = {p.y + offset.x, p.x + offset.y, offset.z - p.z};
    return mesh;
}

// The head of "output.bin" as the worker must write it: format number, status, message.
QByteArray expectedHead(std::uint32_t status, const QString& message)
{
    // Format number 1, then the status, then the message as UTF-16 text.
    return TestBytes::ExchangeBytes{}.u32(1).u32(status).text(message.toStdU16String()).data;
}

// Each test gets a fresh temporary workspace, and TearDown checks that no child process is left
// behind.
class WorkerProcess : public testing::Test {
  protected:
    QString workspacePath() const { return workspace.path(); }
    QString inputPath() const { return QDir(workspace.path()).filePath(QStringLiteral("input.bin")); }
    QString outputPath() const { return QDir(workspace.path()).filePath(QStringLiteral("output.bin")); }

    // Writes a well-formed input through the protocol's own writer; a failed write stops the test.
    void writeInput(const PrintMesh& source, const PrintMesh& operand, bool subtract = false)
    {
        ASSERT_EQ(McutWorkerProtocol::writeInputFile(inputPath(), {plainRequest(subtract), source, operand, {}}),
                  McutWorkerProtocol::WriteOutcome::Written);
    }
    // Empty when the file cannot be opened.
    QByteArray inputBytes() const
    {
        QFile file(inputPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes raw bytes past the protocol writer, so tests can hand the worker inputs that are
    // malformed on purpose.
    void replaceInput(const QByteArray& bytes)
    {
        QFile file(inputPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Empty both when the file is missing and when it is empty, so tests that need absence check
    // QFile::exists instead.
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
        // The workspace path is the only argument.
        const WorkerRun run = runWorkerProcess({workspacePath()});
        EXPECT_TRUE(run.normalExit);
        EXPECT_EQ(run.exitCode, code);
        // Silence is required unless the run reaches the engine and the engine is the real one.
        if (!dispatches || !TestBackend::realMcut) {
            EXPECT_TRUE(run.printed.isEmpty()) << run.printed.constData();
        }
    }

    // The fixture's workspace is removed after this check, when the QTemporaryDir member is
    // destroyed.
    void TearDown() override { EXPECT_TRUE(ProcessSandbox::childProcesses().empty()); }

    QTemporaryDir workspace;
};

// With zero arguments or two, the worker ends with 2, prints nothing, and writes no output even
// though a valid input is present.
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
    // No input has been written yet, so this run sees a missing file.
    expectExitCode(3);

    // Exactly 16 MiB is still read (and then refused as malformed); one byte more is not opened.
    writeInput(TestMeshes::unitCube(), TestMeshes::unitCube());
    QByteArray bytes = inputBytes();
    // Pads the valid input to exactly 16,777,216 bytes: at that size the file is read, and the
    // padding makes it malformed.
    bytes.append(QByteArray(16777216 - bytes.size(), '\0'));
    replaceInput(bytes);
    expectExitCode(4);
    replaceInput(bytes + QByteArray(1, '\0'));
    // One byte more and the worker does not open the file at all, so the code changes from 4 to 3.
    expectExitCode(3);
    EXPECT_FALSE(QFile::exists(outputPath()));
}

TEST_F(WorkerProcess, EndsWith4OnAMalformedInput)
{
    writeInput(TestMeshes::unitCube(), TestMeshes::tetrahedron());
    const QByteArray valid = inputBytes();

    QByteArray badFormat = valid;
    // The format number is a big-endian 32-bit value in bytes 0 to 3, so byte 3 is its low byte.
    badFormat[3] = 3;
    QByteArray badIndex = valid;
    // The file ends with the tetrahedron's last index, whose low byte is the final byte.
    badIndex[valid.size() - 1] = 4; // the tetrahedron's last index, equal to its vertex count

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"format number 3", badFormat},
        {"index equal to the vertex count", badIndex},
        {"one byte cut off", valid.left(valid.size() - 1)},
        {"one byte after operand B", valid + QByteArray(1, '\0')},
        {"only the head", valid.left(5)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        replaceInput(testCase.bytes);
        // Every malformed case ends with 4 and leaves no output file.
        expectExitCode(4);
        EXPECT_FALSE(QFile::exists(outputPath()));
    }
}

TEST_F(WorkerProcess, LimitsTheTrianglesOfBothOperandsTogether)
{
    // 25,000 and 25,001 triangles are each within their own limit, but not together.
    writeInput(TestMeshes::triangleRow(25000), TestMeshes::triangleRow(25001, 5.0));
    // The limit is on the sum: 25,000 + 25,001 = 50,001 triangles is refused, while 50,000 passes
    // below.
    expectExitCode(4);
    EXPECT_FALSE(QFile::exists(outputPath()));

    // 25,000 and 25,000 (150,000 vertices together) are read; the open source is then refused
    // by the Boolean, which is no failure of the worker.
    writeInput(TestMeshes::triangleRow(25000), TestMeshes::triangleRow(25000, 5.0));
    expectExitCode(0);
    // Reads only the format and the status; version 20 matches the writer's stream settings.
    QDataStream stream(outputBytes());
    stream.setVersion(20);
    std::int32_t format = 0;
    std::int32_t status = 0;
    stream >> format >> status;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(status, static_cast<std::int32_t>(MeshBooleanError::SourceInvalid));

    // Vertices are limited per operand only: 150,000 each pass the reading.
    PrintMesh source = TestMeshes::triangleRow(10);
    PrintMesh operand = TestMeshes::triangleRow(10, 5.0);
    // Pads each operand with 150,000 vertices that no triangle uses. Only 20 triangles remain, so
    // only the per-operand vertex limit is being tested.
    source.vertices.resize(150000, Point{-1, -1, -1});
    operand.vertices.resize(150000, Point{-2, -2, -2});
    writeInput(source, operand);
    expectExitCode(0);
}

TEST_F(WorkerProcess, WritesARefusalAsHeadAndMessageOnly)
{
    writeInput(TestMeshes::openBox(), TestMeshes::unitCube(), true);
    expectExitCode(0);
    // Exact equality means nothing follows the message: a refusal carries no mesh record. Status 1
    // names the source, status 2 the other operand.
    EXPECT_EQ(outputBytes(), expectedHead(1, QStringLiteral("Boolean source: mesh is open")));

    writeInput(TestMeshes::unitCube(), TestMeshes::openBox(), true);
    expectExitCode(0);
    EXPECT_EQ(outputBytes(), expectedHead(2, QStringLiteral("Boolean passage: mesh is open")));
}

TEST_F(WorkerProcess, WritesAValidatedUnionAndDifference)
{
    const PrintMesh cube = TestMeshes::unitCube();
    // The two cubes overlap in a half-unit cube, so both operations give a non-trivial closed
    // result.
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
        // The rest after the head must be exactly one mesh record within the result face limit.
        ASSERT_TRUE(McutWorkerProtocol::readMesh(stream, mesh, McutWorkerProtocol::resultFaceLimit));
        EXPECT_TRUE(stream.atEnd());
        // 8 bytes of counts, 24 per vertex (three doubles) and 12 per triangle (three 32-bit
        // indices). A unit cube with 8 vertices and 12 triangles would take 8 + 192 + 144 = 344
        // bytes.
        EXPECT_EQ(bytes.size(),
                  head.size() + 8 + 24 * qsizetype(mesh.vertices.size()) + 12 * qsizetype(mesh.triangles.size()));
        const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
        EXPECT_EQ(validateBooleanOperand(analysis).code, MeshValidationCode::Accepted);
        // Exactly the mesh the pipeline gives in this process.
        const MeshBooleanResult expected = TestPipeline::run(testCase.subtract, cube, shifted);
        // The result the worker writes must equal the in-process pipeline's mesh exactly.
        EXPECT_EQ(mesh, expected.mesh);
    }
}

TEST_F(WorkerProcess, RunsTheExtendedCallsOfFormatTwo)
{
    if (TestBackend::realMcut)
        GTEST_SKIP() << "pins the bundled engine's own answers (exact volumes, refusals, a silent dispatch)";
    // A 4-unit box and a 2-unit box centred inside it.
    const PrintMesh outer = TestMeshes::box({0, 0, 0}, {4, 4, 4});
    const PrintMesh inner = TestMeshes::box({1, 1, 1}, {3, 3, 3});
    // Expected volumes: intersection of [0,4]³ with [3,5]³ = 1; hollowing 64 − 8 = 56, with outer
    // and cavity shells; the hollowed box united with [3,5]³ = 56 + 8 − 1 = 63, still 2 shells.
    const struct {
        const char* name;
        BooleanRequest request;
        PrintMesh a;
        PrintMesh b;
        const char* message;
        double volume;
        std::uint64_t components;
    } cases[] = {
        {"intersection",
         {BooleanOperationKind::Intersection, false},
         outer,
         TestMeshes::box({3, 3, 3}, {5, 5, 5}),
         "MCUT Boolean intersection independently validated",
         1.0,
         1},
        {"hollowing with several shells",
         {BooleanOperationKind::Difference, true},
         outer,
         inner,
         "MCUT Boolean difference independently validated",
         56.0,
         2},
        {"a hollowed source united",
         {BooleanOperationKind::Union, true},
         TestMeshes::hollowed(outer, inner),
         TestMeshes::box({3, 3, 3}, {5, 5, 5}),
         "MCUT Boolean union independently validated",
         63.0,
         2},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ASSERT_EQ(McutWorkerProtocol::writeInputFile(inputPath(), {testCase.request, testCase.a, testCase.b, {}}),
                  McutWorkerProtocol::WriteOutcome::Written);
        expectExitCode(0);
        const QByteArray bytes = outputBytes();
        const QByteArray head = expectedHead(0, QString::fromLatin1(testCase.message));
        ASSERT_EQ(bytes.left(head.size()), head);
        QDataStream stream(bytes.mid(head.size()));
        stream.setVersion(20);
        PrintMesh mesh;
        ASSERT_TRUE(McutWorkerProtocol::readMesh(stream, mesh, McutWorkerProtocol::resultFaceLimit));
        EXPECT_TRUE(stream.atEnd());
        const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
        EXPECT_NEAR(analysis.signedVolume, testCase.volume, 1e-9);
        EXPECT_EQ(analysis.components, testCase.components);
    }

    // Without the flag, the same hollowing is refused by the single-shell rules.
    ASSERT_EQ(McutWorkerProtocol::writeInputFile(
                  inputPath(), {BooleanRequest{BooleanOperationKind::Difference, false}, outer, inner, {}}),
              McutWorkerProtocol::WriteOutcome::Written);
    expectExitCode(0);
    // Status 5 with the component-rule message, and no mesh after it.
    EXPECT_EQ(outputBytes(), expectedHead(5, QStringLiteral("MCUT result: mesh must have exactly one component")));
}

TEST_F(WorkerProcess, EndsWith4OnABadFormatTwoHead)
{
    ASSERT_EQ(McutWorkerProtocol::writeInputFile(inputPath(), {BooleanRequest{BooleanOperationKind::Intersection, true},
                                                               TestMeshes::unitCube(),
                                                               TestMeshes::tetrahedron(),
                                                               {}}),
              McutWorkerProtocol::WriteOutcome::Written);
    const QByteArray valid = inputBytes();
    // Bytes 0–3 are format 2, byte 4 is the operation code (2 for intersection), byte 5 the flags
    // (bit 0 set here).
    ASSERT_EQ(valid.left(6), QByteArray::fromHex("000000020201"));
    QByteArray badOperation = valid;
    badOperation[4] = 3;
    QByteArray badFlags = valid;
    // Value 3 sets flag bit 1 beside bit 0; bit 1 is refused.
    badFlags[5] = 3;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"operation code 3", badOperation},
        {"flag bit 1", badFlags},
        {"cut inside the head", valid.left(5)},
        {"one byte cut off", valid.left(valid.size() - 1)},
        {"one byte after operand B", valid + QByteArray(1, '\0')},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        replaceInput(testCase.bytes);
        expectExitCode(4);
        EXPECT_FALSE(QFile::exists(outputPath()));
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
    // Both operands pass validation, so the refusal below can only come from the size of the
    // result.
    ASSERT_EQ(validateBooleanOperand(analyzeSource(first, MeshAnalysisOptions{})).code, MeshValidationCode::Accepted);
    ASSERT_EQ(validateBooleanOperand(analyzeSource(second, MeshAnalysisOptions{})).code, MeshValidationCode::Accepted);
    writeInput(first, second);
    // Status 5 and no output file: a result over the exchange limit is not written at all.
    expectExitCode(5, true);
    EXPECT_FALSE(QFile::exists(outputPath()));
}

TEST_F(WorkerProcess, AnEmptyArgumentNamesTheCurrentDirectory)
{
    writeInput(TestMeshes::openBox(), TestMeshes::unitCube());
    // The worker is started in the workspace with one empty argument, and it must find the input
    // there.
    const WorkerRun run = runWorkerProcess({QString()}, workspacePath());
    EXPECT_TRUE(run.normalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(outputBytes(), expectedHead(1, QStringLiteral("Boolean source: mesh is open")));
}

TEST_F(WorkerProcess, EndsWith6WhenTheOutputCannotBeOpened)
{
    // Tests run as root, so permissions would not stop the worker: a directory does.
    writeInput(TestMeshes::openBox(), TestMeshes::unitCube());
    // A directory named output.bin makes the open fail, which gives exit 6.
    ASSERT_TRUE(QDir(workspacePath()).mkdir(QStringLiteral("output.bin")));
    expectExitCode(6);
}

TEST_F(WorkerProcess, EndsWith7WhenTheOutputCannotBeFlushed)
{
    // A device that is always full opens for writing and refuses the bytes.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this machine";
    writeInput(TestMeshes::openBox(), TestMeshes::unitCube());
    // A symbolic link makes output.bin the full device: opening succeeds and the flush fails,
    // which gives exit 7.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), outputPath()));
    expectExitCode(7);
}

// Runs `body` in a forked child and returns its exit code (or 128 + signal).
template <typename Body> int inChildProcess(Body body)
{
    // The fork is made by the test process itself, so the containment applies only to the child
    // and never to the suite.
    const pid_t child = fork();
    if (child == 0) {
        alarm(60); // a child that hangs dies instead of stalling the suite
        // _exit skips atexit handlers and static destructors that belong to the parent's copy of
        // the runtime.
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
            // Under the cap, a 1 GiB request must be refused with bad_alloc inside the process,
            // not granted and not ended by a signal.
            void* gibibyte = ::operator new (std::size_t{1} << 30);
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
    // Under AddressSanitizer the memory check is skipped; the core-file and death-signal checks
    // still run.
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
        // The hard limit must equal the soft limit, so the child cannot raise its own cap again.
        if (capped && (memory.rlim_cur != BoundedGeometryWorker::memoryCapBytes || memory.rlim_max != memory.rlim_cur))
            faults |= 2;
        if (core.rlim_cur != 0 || core.rlim_max != 0)
            faults |= 4;
        if (deathSignal != SIGKILL)
            faults |= 8;
        // Each fault sets its own bit, so one exit code reports all the faults found.
        return faults;
    });
    EXPECT_EQ(code, 0) << "1: refused, 2: memory cap, 4: core files, 8: death signal";
}

TEST(WorkerContainment, KeepsAStricterCapInForce)
{
    if (ProcessSandbox::addressSanitizerBuild())
        GTEST_SKIP() << "the address-space cap cannot coexist with AddressSanitizer's shadow memory";
    const int code = inChildProcess([] {
        // 384 MiB, set as both limits before containment; containment must leave it in place and
        // not raise it to its own cap.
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
