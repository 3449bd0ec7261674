// The exchange files checked against a byte encoder of their own, written without Qt, so
// a change of Qt's stream format or of a field's width shows up as a byte difference.
#include "boolean/mcut_service_configuration.h"
#include "exchange/worker_protocol.h"
#include "support/byte_encoders.h"
#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::McutWorkerProtocol;

namespace {

using Bytes = TestBytes::ExchangeBytes;

// Builds the expected format 1 "input.bin": an i32 format number 1, one byte (1 asks for a
// difference, 0 for a union), then the source and operand mesh records. A tetrahedron and a cube
// come to 5 + 152 + 344 = 501 bytes.
QByteArray inputBytes(bool subtract, const PrintMesh& a, const PrintMesh& b)
{
    return Bytes{}.i32(1).u8(subtract ? 1 : 0).mesh(a).mesh(b).data;
}

// Format 2: operation code and flags byte in place of format 1's flag.
QByteArray extendedInputBytes(std::uint8_t operation, std::uint8_t flags, const PrintMesh& a, const PrintMesh& b)
{
    // The head is 6 bytes: i32 2, the operation byte, then the flags byte. The writing tests pair
    // codes 0, 1 and 2 with union, difference and intersection, and flags 1 with accepting shells.
    return Bytes{}.i32(2).u8(operation).u8(flags).mesh(a).mesh(b).data;
}

// The two layouts of "input.bin" by their heads (a difference; an intersection that
// accepts shells): the tables of what the reader refuses run over both.
struct InputFormat {
    const char* name;
    QByteArray head;

    // Appends the two mesh records to the head without copying the table entry, so one operand
    // case yields one file per format.
    QByteArray bytes(const PrintMesh& a, const PrintMesh& b) const { return head + Bytes{}.mesh(a).mesh(b).data; }
};

// Format 1's byte 1 asks for a difference. Format 2's bytes 2 and 1 ask for an intersection that
// accepts shells. Each entry must read back as `Read` when its meshes are valid.
const InputFormat inputFormats[] = {
    {"format 1", Bytes{}.i32(1).u8(1).data},
    {"format 2", Bytes{}.i32(2).u8(2).u8(1).data},
};

// A mesh of `vertexCount` points at the origin and `triangleCount` triangles on 0, 0, 0;
// enough to exercise counts without building real geometry.
PrintMesh countedMesh(std::uint32_t vertexCount, std::uint32_t triangleCount)
{
    // The vertices are default-constructed and never read for their values. Only the counts in the
    // record matter to the tests that use this mesh.
    PrintMesh mesh;
    mesh.vertices.resize(vertexCount);
    // Every triangle names vertex 0, so any mesh with at least one vertex has only valid indices.
    // With vertexCount 0 that index points past the list, a case the count table expects to be
    // refused.
    mesh.triangles.resize(triangleCount, Triangle{0, 0, 0});
    return mesh;
}

// Reads one mesh record straight from memory, with the stream version fixed to 20 as in the
// encoding tests. The caller's mesh is passed through, so a test can check what a refused read
// left in it.
bool readMeshFrom(const QByteArray& bytes, PrintMesh& mesh, std::uint64_t maxFaces)
{
    QDataStream stream(bytes);
    stream.setVersion(20);
    return readMesh(stream, mesh, maxFaces);
}

// For cases where only the verdict matters. The mesh that was read is discarded.
bool readMeshFrom(const QByteArray& bytes, std::uint64_t maxFaces)
{
    PrintMesh mesh;
    return readMeshFrom(bytes, mesh, maxFaces);
}

// The mesh defaults to empty, which suits the failure statuses: their files carry no mesh after
// the message.
MeshBooleanResult resultWith(MeshBooleanError error, std::string message, PrintMesh mesh = {})
{
    MeshBooleanResult result;
    result.error = error;
    result.message = std::move(message);
    result.mesh = std::move(mesh);
    return result;
}

// Each test gets a fresh temporary folder, which is removed with the fixture. The readers take
// paths and judge file sizes before reading, so bytes are always passed through real files.
class ExchangeFiles : public ::testing::Test {
  protected:
    QTemporaryDir workspace;

    // Only joins the name to the folder; nothing is created until something is written there.
    QString path(const char* name) const { return QDir(workspace.path()).filePath(QString::fromLatin1(name)); }

    // Truncate keeps a shorter file from inheriting the tail of a longer one written earlier in
    // the same test. The checks are EXPECT rather than ASSERT because gtest's ASSERT macros cannot
    // return a QString.
    QString put(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    }

    // If the file cannot be opened, the EXPECT records the failure and an empty array comes back,
    // so the comparison that follows also fails.
    QByteArray contents(const QString& file) const
    {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }

    // Every call rewrites the same "input.bin", so consecutive reads within a test never see each
    // other's bytes.
    InputReadOutcome readInput(const QByteArray& bytes, WorkerInput& input) const
    {
        return readInputFile(put("input.bin", bytes), input);
    }
    // For cases that check only the outcome. The WorkerInput that was filled in is thrown away.
    InputReadOutcome readInput(const QByteArray& bytes) const
    {
        WorkerInput input;
        return readInput(bytes, input);
    }
    // Uses "output.bin", separate from the input file, so input and output cases can alternate
    // freely.
    OutputReadOutcome readOutput(const QByteArray& bytes, WorkerOutput& output) const
    {
        return readOutputFile(put("output.bin", bytes), output);
    }
    OutputReadOutcome readOutput(const QByteArray& bytes) const
    {
        WorkerOutput output;
        return readOutput(bytes, output);
    }
};

} // namespace

// ResourceLimit travels as status 3. The byte count 6 is three UTF-16 units, and "abc" follows as
// 00 61 00 62 00 63. That makes 4 + 4 + 4 + 6 = 18 bytes, and the tetrahedron is not written
// because the status is not 0.
TEST(ExchangeFormat, EncodesTheStatusThreeExampleAsEighteenBytes)
{
    QTemporaryDir workspace;
    const QString file = QDir(workspace.path()).filePath("output.bin");
    ASSERT_EQ(writeOutputFile(file, resultWith(MeshBooleanError::ResourceLimit, "abc", TestMeshes::tetrahedron())),
              WriteOutcome::Written);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll().toHex(' '), QByteArray("00 00 00 01 00 00 00 03 00 00 00 06 00 61 00 62 00 63"));
}

TEST(ExchangeFormat, EncodesAMeshRecordFieldByField)
{
    // The coordinates include -0.0, the smallest denormal and 1e300. A byte comparison would catch
    // any conversion that lost a sign or rounded a value.
    const PrintMesh mesh{{{1.0, -2.5, 0.0}, {0.1, 1e300, -0.0}, {5e-324, 3.0, 4.0}}, {{0, 1, 2}, {2, 1, 0}}};
    QByteArray written;
    {
        QDataStream stream(&written, QIODevice::WriteOnly);
        stream.setVersion(20);
        writeMesh(stream, mesh);
    }
    // Two u32 counts take 8 bytes, each vertex three doubles (24), each triangle three u32 indices
    // (12): 8 + 72 + 24 = 104 bytes.
    EXPECT_EQ(written.size(), 8 + 24 * 3 + 12 * 2);
    EXPECT_EQ(written.toHex(), Bytes{}.mesh(mesh).data.toHex());
    // The first coordinate, 1.0, right after the two counts.
    EXPECT_EQ(written.mid(8, 8).toHex(' '), QByteArray("3f f0 00 00 00 00 00 00"));
}

TEST_F(ExchangeFiles, WritesBothFilesByteExactly)
{
    const PrintMesh a = TestMeshes::tetrahedron();
    // The offset cube overlaps the tetrahedron, but only the bytes matter here; no Boolean is
    // computed.
    const PrintMesh b = TestMeshes::translated(TestMeshes::unitCube(), {0.25, 0.25, 0.25});

    // The empty fourth member leaves the limits at their defaults. Together with a plain request,
    // that keeps the file in format 1.
    ASSERT_EQ(writeInputFile(path("input.bin"), WorkerInput{plainRequest(true), a, b, {}}), WriteOutcome::Written);
    EXPECT_EQ(contents(path("input.bin")).toHex(), inputBytes(true, a, b).toHex());
    // A 5-byte head, then the tetrahedron (4 vertices, 4 triangles: 152 bytes), then the cube (8
    // vertices, 12 triangles: 344 bytes).
    EXPECT_EQ(contents(path("input.bin")).size(), 5 + (8 + 24 * 4 + 12 * 4) + (8 + 24 * 8 + 12 * 12));

    // Status 0 carries the mesh; non-ASCII text travels as UTF-16 with a surrogate pair.
    ASSERT_EQ(writeOutputFile(path("output.bin"), resultWith(MeshBooleanError::None, "\u00fc\U0001D11E", a)),
              WriteOutcome::Written);
    // "ü" is one UTF-16 unit and U+1D11E is two, so the text's byte count is 6.
    EXPECT_EQ(contents(path("output.bin")).toHex(),
              Bytes{}.i32(1).i32(0).text(u"\u00fc\U0001D11E").mesh(a).data.toHex());

    // An empty message is written with byte count 0, not as the null text.
    ASSERT_EQ(writeOutputFile(path("output.bin"), resultWith(MeshBooleanError::None, "", a)), WriteOutcome::Written);
    // The byte count u32 0 marks empty text. The null text, 0xFFFFFFFF, reads back as empty as
    // well, as the head cases show.
    EXPECT_EQ(contents(path("output.bin")).toHex(), Bytes{}.i32(1).i32(0).u32(0).mesh(a).data.toHex());

    // Writing replaces a longer earlier file completely.
    ASSERT_EQ(writeOutputFile(path("output.bin"), resultWith(MeshBooleanError::SourceInvalid, "", a)),
              WriteOutcome::Written);
    // SourceInvalid travels as status 1, and no mesh follows a non-zero status. This file is
    // shorter than the one before it, which checks that the writer truncates.
    EXPECT_EQ(contents(path("output.bin")).toHex(), Bytes{}.i32(1).i32(1).u32(0).data.toHex());
}

TEST_F(ExchangeFiles, WritersReportFilesTheyCannotWrite)
{
    const WorkerInput input{plainRequest(false), TestMeshes::tetrahedron(), TestMeshes::tetrahedron(), {}};
    const MeshBooleanResult result = resultWith(MeshBooleanError::None, "ok", TestMeshes::tetrahedron());
    const QString inMissingFolder = QDir(workspace.path()).filePath("missing/input.bin");
    // A path inside a folder that does not exist, and then the workspace folder itself, must both
    // fail at opening rather than while writing.
    EXPECT_EQ(writeInputFile(inMissingFolder, input), WriteOutcome::CannotOpen);
    EXPECT_EQ(writeOutputFile(inMissingFolder, result), WriteOutcome::CannotOpen);
    EXPECT_EQ(writeInputFile(workspace.path(), input), WriteOutcome::CannotOpen);

    // /dev/full opens but takes no byte: the error shows when the data is flushed.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    // Both writers must report the failure that shows up when the data is flushed, not just when
    // the file is opened.
    EXPECT_EQ(writeInputFile("/dev/full", input), WriteOutcome::CannotWrite);
    EXPECT_EQ(writeOutputFile("/dev/full", result), WriteOutcome::CannotWrite);
}

// The cases show that the vertex count may be up to three times the limit (12 for 4, 150000 for
// 50000) and the triangle count up to the limit itself. Both counts must be at least 1.
TEST(ExchangeFormat, AppliesTheCountLimitsBeforeSizingStorage)
{
    struct CountCase {
        const char* name;
        std::uint32_t vertices;
        std::uint32_t triangles;
        std::uint64_t limit;
        bool accepted;
    };
    // "huge limit" passes the largest uint64. Three times that would overflow, yet 3 vertices and
    // 1 triangle must still be accepted.
    const CountCase cases[] = {
        {"at both limits", 12, 4, 4, true},
        {"one vertex over", 13, 4, 4, false},
        {"one triangle over", 12, 5, 4, false},
        {"at the operand limits", 150000, 50000, 50000, true},
        {"at the result limits", 300000, 100000, 100000, true},
        {"result triangles over", 300000, 100001, 100000, false},
        {"no vertices", 0, 1, 4, false},
        {"no triangles", 3, 0, 4, false},
        {"huge limit", 3, 1, std::numeric_limits<std::uint64_t>::max(), true},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readMeshFrom(Bytes{}.mesh(countedMesh(c.vertices, c.triangles)).data, c.limit), c.accepted);
    }

    // Hostile counts with nothing behind them: refused before the mesh is touched.
    const std::uint32_t hostile[][2] = {{0x80000000u, 1}, {3, 0x80000000u}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {151, 1}};
    for (const auto& counts : hostile) {
        SCOPED_TRACE(testing::Message() << counts[0] << " vertices, " << counts[1] << " triangles");
        // The mesh starts out as a tetrahedron so the check after the read can show that a refusal
        // leaves the caller's mesh unchanged.
        PrintMesh mesh = TestMeshes::tetrahedron();
        EXPECT_FALSE(readMeshFrom(Bytes{}.u32(counts[0]).u32(counts[1]).data, mesh, 50));
        EXPECT_EQ(mesh, TestMeshes::tetrahedron());
    }
}

// A record that announces the largest counts and then ends: it is refused as soon as the
// data runs out, not after hundreds of thousands of reads past the end (which took a
// worker minutes on a 13-byte file).
TEST(ExchangeFormat, StopsReadingWhenTheRecordEnds)
{
    // Counts calls into the device. A reader that kept going after the end would multiply these
    // calls with every value it asked for.
    class CountingBuffer : public QBuffer {
      public:
        using QBuffer::QBuffer;
        int reads = 0;

      protected:
        qint64 readData(char* data, qint64 size) override
        {
            ++reads;
            return QBuffer::readData(data, size);
        }
    };
    const PrintMesh tetra = TestMeshes::tetrahedron();
    // The first record announces the result limits and then carries one double. The second
    // announces 4 vertices and 100000 triangles but carries only the tetrahedron's data, because
    // `mid(8)` drops that record's own two counts.
    const QByteArray records[] = {
        Bytes{}.u32(300000).u32(100000).f64(1.0).data,
        Bytes{}.u32(4).u32(100000).raw(Bytes{}.mesh(tetra).data.mid(8)).data,
    };
    for (QByteArray bytes : records) {
        CountingBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        QDataStream stream(&device);
        stream.setVersion(20);
        PrintMesh mesh;
        EXPECT_FALSE(readMesh(stream, mesh, 100000));
        // Fewer than 100 device reads, against the hundreds of thousands a value-by-value loop
        // would make.
        EXPECT_LT(device.reads, 100);
    }
}

TEST(ExchangeFormat, RefusesIndicesNotBelowTheVertexCount)
{
    const PrintMesh tetrahedron = TestMeshes::tetrahedron();
    // The tetrahedron has 4 vertices, so the only valid index among those tried is 3. Indices 4
    // and 5 are just past the end; 0x80000000 and 0xFFFFFFFF would be negative if read as signed.
    for (int corner = 0; corner < 3; ++corner) {
        for (std::uint32_t index : {3u, 4u, 5u, 0x80000000u, 0xFFFFFFFFu}) {
            PrintMesh mesh = tetrahedron;
            // Only the last triangle is altered, so a reader that checked just the first triangle
            // would accept the bad indices.
            mesh.triangles[3][corner] = index;
            SCOPED_TRACE(testing::Message() << "corner " << corner << " index " << index);
            EXPECT_EQ(readMeshFrom(Bytes{}.mesh(mesh).data, 10), index == 3u);
        }
    }
    // The unaltered record must come back equal, which shows that the refusals above were caused
    // by the indices alone.
    PrintMesh read;
    ASSERT_TRUE(readMeshFrom(Bytes{}.mesh(tetrahedron).data, read, 10));
    EXPECT_EQ(read, tetrahedron);
}

TEST(ExchangeFormat, AcceptsEveryFiniteCoordinateAndNothingElse)
{
    // The largest finite double; its negation, the smallest denormal, -0.0 and 1e-300 must all be
    // kept bit for bit.
    constexpr double largest = 1.7976931348623157e308;
    const double finite[] = {largest, -largest, 5e-324, -0.0, 1e-300};
    const double nonFinite[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::bit_cast<double>(0xFFF0000000000001ull)}; // a negative signalling NaN
    for (int axis = 0; axis < 3; ++axis) {
        for (double value : finite) {
            PrintMesh mesh = TestMeshes::tetrahedron();
            (axis == 0 ? mesh.vertices[2].x : axis == 1 ? mesh.vertices[2].y : mesh.vertices[2].z) = value;
            PrintMesh read;
            EXPECT_TRUE(readMeshFrom(Bytes{}.mesh(mesh).data, read, 4)) << value;
            // Comparing the re-encoded bytes, not the doubles, catches -0.0 read back as +0.0,
            // which `==` would treat as equal.
            EXPECT_EQ(Bytes{}.mesh(read).data, Bytes{}.mesh(mesh).data) << value;
        }
        for (double value : nonFinite) {
            PrintMesh mesh = TestMeshes::tetrahedron();
            (axis == 0 ? mesh.vertices[2].x : axis == 1 ? mesh.vertices[2].y : mesh.vertices[2].z) = value;
            // Each axis is tried separately, so a check on x alone would fail the y and z cases.
            EXPECT_FALSE(readMeshFrom(Bytes{}.mesh(mesh).data, 4)) << value << " on axis " << axis;
        }
    }
}

TEST_F(ExchangeFiles, RefusesEveryTruncatedPrefix)
{
    const PrintMesh a = TestMeshes::tetrahedron();
    const PrintMesh b = TestMeshes::unitCube();

    const QByteArray record = Bytes{}.mesh(a).data;
    // Every proper prefix of one record is refused, from the empty array up to one byte short of
    // the last index.
    for (qsizetype size = 0; size < record.size(); ++size)
        EXPECT_FALSE(readMeshFrom(record.left(size), 4)) << "record cut at " << size;

    // A file that ends inside the head reads zeros there and is refused where the first
    // mesh record should begin.
    for (const InputFormat& format : inputFormats) {
        SCOPED_TRACE(format.name);
        const QByteArray input = format.bytes(a, b);
        const qsizetype endOfA = format.head.size() + record.size();
        for (qsizetype size = 0; size < input.size(); ++size) {
            // For format 1 with a tetrahedron source, the first mesh record ends at 5 + 152 = 157
            // bytes. Cuts at 0–3 bytes give BadFormatNumber, 4–156 give BadSource, and later cuts
            // give BadOperand.
            const InputReadOutcome expected = size < 4        ? InputReadOutcome::BadFormatNumber
                                              : size < endOfA ? InputReadOutcome::BadSource
                                                              : InputReadOutcome::BadOperand;
            EXPECT_EQ(readInput(input.left(size)), expected) << "input cut at " << size;
        }
        // The uncut file must read. Otherwise every refusal above could come from a fault
        // unrelated to the cuts.
        EXPECT_EQ(readInput(input), InputReadOutcome::Read);
    }

    // The head here is the format number, the status and the byte count (12 bytes), plus "done" as
    // four UTF-16 units (8 bytes).
    const QByteArray output = Bytes{}.i32(1).i32(0).text(u"done").mesh(a).data;
    const qsizetype endOfHead = 12 + 8;
    for (qsizetype size = 0; size < output.size(); ++size) {
        const OutputReadOutcome expected =
            size < endOfHead ? OutputReadOutcome::MalformedHead : OutputReadOutcome::MalformedMesh;
        // The output reader has no separate outcome for a short file: a cut in the head or in the
        // mesh is reported by where it falls.
        EXPECT_EQ(readOutput(output.left(size)), expected) << "output cut at " << size;
    }
    EXPECT_EQ(readOutput(output), OutputReadOutcome::Read);
}

TEST_F(ExchangeFiles, RefusesBytesAfterTheLastRecord)
{
    const PrintMesh a = TestMeshes::tetrahedron();
    // Both a single zero byte and a short run of text must be noticed after the last record.
    for (const QByteArray& tail : {QByteArray(1, '\0'), QByteArray("garbage")}) {
        EXPECT_EQ(readInput(inputBytes(false, a, a) + tail), InputReadOutcome::TrailingBytes);
        // After a status 0 mesh, a trailing byte is reported as MalformedMesh, since the output
        // outcomes have no trailing-bytes value.
        EXPECT_EQ(readOutput(Bytes{}.i32(1).i32(0).text(u"").mesh(a).raw(tail).data), OutputReadOutcome::MalformedMesh);
        // After a failure status nothing more is read.
        WorkerOutput output;
        // With status 4, reading stops after the message, so the tail is ignored and the result is
        // still Read.
        EXPECT_EQ(readOutput(Bytes{}.i32(1).i32(4).text(u"x").raw(tail).data, output), OutputReadOutcome::Read);
        EXPECT_EQ(output.status, 4);
        EXPECT_TRUE(output.mesh.vertices.empty());
    }
}

TEST_F(ExchangeFiles, RefusesFilesOverSixteenMebibytesBeforeReadingThem)
{
    // The 16 MiB size limit, given as a byte count.
    constexpr qint64 limit = 16777216;
    // Exactly at the limit the file is read: a failure status ignores what follows the message.
    QByteArray atLimit = Bytes{}.i32(1).i32(2).text(u"operand").data;
    // Padding brings the file to exactly the limit. With status 2 the reader stops after the
    // message and never looks at the padding.
    atLimit.append(QByteArray(limit - atLimit.size(), '\x7f'));
    WorkerOutput output;
    EXPECT_EQ(readOutput(atLimit, output), OutputReadOutcome::Read);
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.message, QString("operand"));
    // One byte over the limit is refused by its size, even though the content would have read.
    EXPECT_EQ(readOutput(atLimit + '\0'), OutputReadOutcome::TooLarge);
    // An "input.bin" at the limit, in either format, gets as far as the trailing-byte
    // check; one byte more and its size is refused before the format is even read.
    for (const InputFormat& format : inputFormats) {
        QByteArray input = format.bytes(TestMeshes::tetrahedron(), TestMeshes::tetrahedron());
        input.append(QByteArray(limit - input.size(), '\0'));
        // TrailingBytes shows the whole file was parsed. A file at the limit is therefore not
        // rejected by its size.
        EXPECT_EQ(readInput(input), InputReadOutcome::TrailingBytes) << format.name;
        EXPECT_EQ(readInput(input + '\0'), InputReadOutcome::TooLarge) << format.name;
    }

    // A sparse file of 4 GiB is refused by its size alone.
    QFile huge(path("huge.bin"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // `resize` makes the file 2^32 bytes long without writing the data. The test relies on the
    // readers checking the size before they read anything.
    ASSERT_TRUE(huge.resize(qint64(1) << 32));
    huge.close();
    WorkerInput ignored;
    EXPECT_EQ(readInputFile(huge.fileName(), ignored), InputReadOutcome::TooLarge);
    // Both readers must refuse the same file, and `output` is reused because its contents are not
    // checked.
    EXPECT_EQ(readOutputFile(huge.fileName(), output), OutputReadOutcome::TooLarge);
}

TEST_F(ExchangeFiles, RefusesFilesItCannotOpen)
{
    WorkerInput input;
    WorkerOutput output;
    // A file that is absent and a path that names a folder are both reported as CannotOpen, by
    // both readers.
    EXPECT_EQ(readInputFile(path("absent.bin"), input), InputReadOutcome::CannotOpen);
    EXPECT_EQ(readOutputFile(path("absent.bin"), output), OutputReadOutcome::CannotOpen);
    EXPECT_EQ(readInputFile(workspace.path(), input), InputReadOutcome::CannotOpen);
    EXPECT_EQ(readOutputFile(workspace.path(), output), OutputReadOutcome::CannotOpen);
}

TEST_F(ExchangeFiles, ReadsTheOperationFlagAndFormatNumber)
{
    const PrintMesh a = TestMeshes::tetrahedron();
    const QByteArray meshes = Bytes{}.mesh(a).mesh(a).data;
    // In format 1, any non-zero byte means a difference and 0 means a union. The request is
    // preloaded with an intersection that accepts shells to prove the reader sets both fields.
    for (int flag = 0; flag < 256; ++flag) {
        WorkerInput input;
        input.request = {BooleanOperationKind::Intersection, true}; // the reader must overwrite it
        ASSERT_EQ(readInput(Bytes{}.i32(1).u8(static_cast<std::uint8_t>(flag)).raw(meshes).data, input),
                  InputReadOutcome::Read);
        EXPECT_EQ(input.request.operation, flag != 0 ? BooleanOperationKind::Difference : BooleanOperationKind::Union)
            << "operation byte " << flag;
        // Format 1 has no flags byte, so shells are never accepted through it.
        EXPECT_FALSE(input.request.acceptShells);
    }
    // Format 2 is an input format only (see the format 2 tests); "output.bin" has one format.
    for (std::int32_t format : {0, 3, -1, 0x01000000}) {
        EXPECT_EQ(readInput(Bytes{}.i32(format).u8(0).raw(meshes).data), InputReadOutcome::BadFormatNumber) << format;
        EXPECT_EQ(readOutput(Bytes{}.i32(format).i32(1).text(u"").data), OutputReadOutcome::MalformedHead) << format;
    }
    // 2 is a valid input format but not a valid output format for a Boolean's answer.
    EXPECT_EQ(readOutput(Bytes{}.i32(2).i32(1).text(u"").data), OutputReadOutcome::MalformedHead);
}

TEST_F(ExchangeFiles, ChecksTheOperandsInOrderAndTheirTriangleTotal)
{
    const PrintMesh good = TestMeshes::tetrahedron();
    // With 3 vertices and no triangles, this mesh breaks the rule that a record has at least one
    // triangle.
    const PrintMesh bad = countedMesh(3, 0);
    struct OperandCase {
        const char* name;
        PrintMesh a;
        PrintMesh b;
        QByteArray tail;
        InputReadOutcome expected;
    };
    // Refusals come in order: source, operand, trailing bytes, then the combined total. Two
    // operands of 25000 triangles together reach the 50000 total; one more triangle gives
    // TooManyTriangles. An operand over 50000 on its own fails as BadSource before any total is
    // formed.
    const OperandCase cases[] = {
        {"source refused first", bad, bad, "x", InputReadOutcome::BadSource},
        {"then the operand", good, bad, "x", InputReadOutcome::BadOperand},
        {"then trailing bytes", countedMesh(3, 50000), good, "x", InputReadOutcome::TrailingBytes},
        {"one trailing byte", good, good, QByteArray(1, '\0'), InputReadOutcome::TrailingBytes},
        {"25,000 and 25,000", countedMesh(3, 25000), countedMesh(3, 25000), "", InputReadOutcome::Read},
        {"25,000 and 25,001", countedMesh(3, 25000), countedMesh(3, 25001), "", InputReadOutcome::TooManyTriangles},
        {"one operand over 50,000", countedMesh(3, 50001), good, "", InputReadOutcome::BadSource},
        {"150,000 vertices each", countedMesh(150000, 1), countedMesh(150000, 1), "", InputReadOutcome::Read},
    };
    for (const InputFormat& format : inputFormats) {
        SCOPED_TRACE(format.name);
        for (const OperandCase& c : cases) {
            SCOPED_TRACE(c.name);
            WorkerInput input;
            // ASSERT stops at the first wrong outcome, before the mesh comparisons could report a
            // second, derived failure.
            ASSERT_EQ(readInput(format.bytes(c.a, c.b) + c.tail, input), c.expected);
            if (c.expected == InputReadOutcome::Read) {
                // The meshes are compared only when the file was read, because a refused read
                // makes no promise about them.
                EXPECT_EQ(input.source, c.a);
                EXPECT_EQ(input.operand, c.b);
            }
        }
        // A negative count is refused as too large before anything is sized from it.
        EXPECT_EQ(readInput(format.head + Bytes{}.u32(0x80000000u).u32(1).data), InputReadOutcome::BadSource);
    }
}

TEST_F(ExchangeFiles, JudgesTheHeadOfTheOutcome)
{
    struct HeadCase {
        const char* name;
        QByteArray bytes;
        OutputReadOutcome expected;
        std::int32_t status;
        QString message;
    };
    // The tetrahedron's record, appended after a status 0 head.
    const QByteArray tetra = Bytes{}.mesh(TestMeshes::tetrahedron()).data;
    // Statuses 0 to 5 are accepted; 6 and -1 are not. The text must have an even byte count and
    // fit in the file. Status 0 needs a mesh with at least one vertex and one triangle.
    const HeadCase cases[] = {
        {"status 1", Bytes{}.i32(1).i32(1).text(u"bad source").data, OutputReadOutcome::Read, 1, "bad source"},
        {"status 5", Bytes{}.i32(1).i32(5).text(u"rejected").data, OutputReadOutcome::Read, 5, "rejected"},
        {"status 0", Bytes{}.i32(1).i32(0).text(u"fine").raw(tetra).data, OutputReadOutcome::Read, 0, "fine"},
        {"null text reads as empty", Bytes{}.i32(1).i32(3).u32(0xFFFFFFFFu).data, OutputReadOutcome::Read, 3, ""},
        {"status 6", Bytes{}.i32(1).i32(6).text(u"").data, OutputReadOutcome::MalformedHead, 0, ""},
        {"status -1", Bytes{}.i32(1).i32(-1).text(u"").data, OutputReadOutcome::MalformedHead, 0, ""},
        {"odd byte count", Bytes{}.i32(1).i32(2).u32(3).u8(0).u8('a').u8(0).data, OutputReadOutcome::MalformedHead, 0,
         ""},
        {"text longer than the file", Bytes{}.i32(1).i32(2).u32(0x7FFFFFFE).u8(0).u8('a').data,
         OutputReadOutcome::MalformedHead, 0, ""},
        {"status 0 with an empty mesh", Bytes{}.i32(1).i32(0).text(u"").u32(0).u32(0).data,
         OutputReadOutcome::MalformedMesh, 0, ""},
        {"status 0 with no mesh", Bytes{}.i32(1).i32(0).text(u"").data, OutputReadOutcome::MalformedMesh, 0, ""},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerOutput output;
        ASSERT_EQ(readOutput(c.bytes, output), c.expected);
        if (c.expected == OutputReadOutcome::Read) {
            EXPECT_EQ(output.status, c.status);
            EXPECT_EQ(output.message, c.message);
            // Even the null-text case must give an empty, non-null QString, so callers never see a
            // null message.
            EXPECT_FALSE(output.message.isNull());
        }
    }
}

TEST_F(ExchangeFiles, RoundTripsRandomMeshesThroughBothFiles)
{
    // A fixed seed makes every run draw the same meshes, so a failure can be repeated.
    std::mt19937_64 random(20260214);
    // Reinterprets random 64-bit patterns as doubles, skipping NaNs and infinities. Denormals,
    // huge magnitudes and either sign of zero can all turn up.
    auto anyFinite = [&random] {
        for (;;) {
            const double value = std::bit_cast<double>(random());
            if (std::isfinite(value))
                return value;
        }
    };
    auto randomMesh = [&](std::uint32_t vertexCount, std::uint32_t triangleCount) {
        PrintMesh mesh;
        for (std::uint32_t i = 0; i < vertexCount; ++i)
            mesh.vertices.push_back({anyFinite(), anyFinite(), anyFinite()});
        // `vertexCount - 1` would wrap if the count were 0, but every round passes at least 1
        // vertex.
        std::uniform_int_distribution<std::uint32_t> index(0, vertexCount - 1);
        for (std::uint32_t i = 0; i < triangleCount; ++i)
            mesh.triangles.push_back({index(random), index(random), index(random)});
        return mesh;
    };

    // Round r sends a source of 1 + 7r vertices and 1 + 5r triangles, and an operand of 3 + r and
    // 2 + 3r. Round 19 sends 134/96 and 22/59, well under the limits. Odd rounds ask for a
    // difference.
    for (int round = 0; round < 20; ++round) {
        const WorkerInput sent{plainRequest(round % 2 == 1),
                               randomMesh(1 + round * 7, 1 + round * 5),
                               randomMesh(3 + round, 2 + round * 3),
                               {}};
        ASSERT_EQ(writeInputFile(path("input.bin"), sent), WriteOutcome::Written);
        WorkerInput received;
        ASSERT_EQ(readInputFile(path("input.bin"), received), InputReadOutcome::Read);
        EXPECT_EQ(received.request.operation, sent.request.operation);
        // Compared as bytes, so -0.0 and every bit of every coordinate must survive.
        EXPECT_EQ(inputBytes(round % 2 == 1, received.source, received.operand), contents(path("input.bin")));

        const MeshBooleanResult result =
            resultWith(MeshBooleanError::None, "r\u00e9sultat " + std::to_string(round), sent.source);
        ASSERT_EQ(writeOutputFile(path("output.bin"), result), WriteOutcome::Written);
        WorkerOutput output;
        ASSERT_EQ(readOutputFile(path("output.bin"), output), OutputReadOutcome::Read);
        EXPECT_EQ(output.status, 0);
        EXPECT_EQ(output.message.toStdString(), result.message);
        // Meshes are compared as bytes for the same reason as in the input check.
        EXPECT_EQ(Bytes{}.mesh(output.mesh).data, Bytes{}.mesh(sent.source).data);
    }
}

TEST_F(ExchangeFiles, WritesFormatTwoOnlyForExtendedRequests)
{
    const PrintMesh a = TestMeshes::tetrahedron();
    const PrintMesh b = TestMeshes::unitCube();
    struct WriteCase {
        const char* name;
        BooleanRequest request;
        QByteArray expected;
    };
    // Union or difference without shells is a plain request and stays in format 1. Anything else
    // uses format 2 with operation codes 0, 1 and 2 for union, difference and intersection, and
    // flags 1 when shells are accepted.
    const WriteCase cases[] = {
        {"plain union", plainRequest(false), inputBytes(false, a, b)},
        {"plain difference", plainRequest(true), inputBytes(true, a, b)},
        {"intersection", BooleanRequest{BooleanOperationKind::Intersection, false}, extendedInputBytes(2, 0, a, b)},
        {"difference of shells", BooleanRequest{BooleanOperationKind::Difference, true},
         extendedInputBytes(1, 1, a, b)},
        {"union of shells", BooleanRequest{BooleanOperationKind::Union, true}, extendedInputBytes(0, 1, a, b)},
        {"intersection of shells", BooleanRequest{BooleanOperationKind::Intersection, true},
         extendedInputBytes(2, 1, a, b)},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(writeInputFile(path("input.bin"), WorkerInput{c.request, a, b, {}}), WriteOutcome::Written);
        // The bytes are pinned first; reading back then checks that the reader and writer agree on
        // the same layout.
        EXPECT_EQ(contents(path("input.bin")), c.expected);
        // What is read back asks for the same Boolean.
        WorkerInput read;
        ASSERT_EQ(readInputFile(path("input.bin"), read), InputReadOutcome::Read);
        EXPECT_EQ(read.request.operation, c.request.operation);
        EXPECT_EQ(read.request.acceptShells, c.request.acceptShells);
        EXPECT_EQ(read.source, a);
        EXPECT_EQ(read.operand, b);
    }
    // A plain request is one without shells whose operation format 1 can express; an intersection
    // cannot be said in format 1.
    EXPECT_TRUE(isPlainRequest({BooleanOperationKind::Difference, false}));
    EXPECT_FALSE(isPlainRequest({BooleanOperationKind::Intersection, false}));
    EXPECT_FALSE(isPlainRequest({BooleanOperationKind::Union, true}));
}

TEST_F(ExchangeFiles, ReadsEveryFormatTwoOperationCodeAndFlagsByte)
{
    const PrintMesh a = TestMeshes::tetrahedron();
    // Codes 0–2 must read, with flags 1 giving shells. Code 3 is a repair, whose reader would take
    // the mesh counts that follow as repair options, so it is skipped here. Every code above 3 is
    // refused.
    for (int operation = 0; operation < 256; ++operation) {
        WorkerInput input;
        input.request = plainRequest(true); // the reader must overwrite it
        const InputReadOutcome outcome =
            readInput(extendedInputBytes(static_cast<std::uint8_t>(operation), 1, a, a), input);
        if (operation == 3)
            continue; // a repair, whose options follow the flags (below)
        if (operation > 3) {
            EXPECT_EQ(outcome, InputReadOutcome::BadOperationCode) << "operation code " << operation;
            continue;
        }
        ASSERT_EQ(outcome, InputReadOutcome::Read) << "operation code " << operation;
        EXPECT_EQ(static_cast<int>(input.request.operation), operation);
        EXPECT_TRUE(input.request.acceptShells);
    }
    // Flags above 3 are refused. When the raised-limits bit is set, the reader takes the first
    // mesh's bytes as limits, which are refused as BadLimits. The two remaining values read, with
    // shells only for flags 1.
    for (int flags = 0; flags < 256; ++flags) {
        WorkerInput input;
        const InputReadOutcome outcome =
            readInput(extendedInputBytes(2, static_cast<std::uint8_t>(flags), a, a), input);
        if (flags > 3) {
            EXPECT_EQ(outcome, InputReadOutcome::BadFlags) << "flags " << flags;
            continue;
        }
        if ((flags & raisedLimitsFlag) != 0) {
            // The mesh record's counts, read as limits, are far past every ceiling.
            EXPECT_EQ(outcome, InputReadOutcome::BadLimits) << "flags " << flags;
            continue;
        }
        ASSERT_EQ(outcome, InputReadOutcome::Read) << "flags " << flags;
        EXPECT_EQ(input.request.acceptShells, flags == 1);
    }
    // The operation code is judged before the flags.
    EXPECT_EQ(readInput(extendedInputBytes(4, 0x80, a, a)), InputReadOutcome::BadOperationCode);
}

namespace {

// A repair's "input.bin": format 2, operation code 3, flags, weld distance, smallest
// volume kept, largest hole, fewest faces, then the one mesh.
QByteArray repairInputBytes(std::uint8_t flags, double weld, double volume, std::int32_t holeEdges, std::int32_t faces,
                            const PrintMesh& mesh)
{
    // After the 6-byte head come 24 bytes of options (two doubles, two i32s), then the single mesh
    // record.
    return Bytes{}.i32(2).u8(3).u8(flags).f64(weld).f64(volume).i32(holeEdges).i32(faces).mesh(mesh).data;
}

// StepFailed is written as status 4, as the bytes of the answer without a mesh show. The hole
// sizes include 0x7fffffff, the largest value a signed 32-bit count can hold.
RepairWorkerOutput repairOutput()
{
    RepairWorkerOutput output;
    output.status = static_cast<std::int32_t>(RepairError::StepFailed);
    output.message = QStringLiteral("fill holes: st\u00fcck");
    output.mesh = TestMeshes::tetrahedron();
    RepairStep weld;
    weld.kind = RepairStepKind::WeldVertices;
    weld.verticesMerged = 2;
    weld.places = {3, 7};
    RepairStep fill;
    fill.kind = RepairStepKind::FillHoles;
    fill.holesFilled = 1;
    fill.facesAdded = 5;
    fill.verticesAdded = 1;
    fill.holesLeftOpen = {200, 0x7fffffff};
    output.steps = {weld, fill};
    return output;
}

void expectSameOutput(const RepairWorkerOutput& read, const RepairWorkerOutput& written)
{
    EXPECT_EQ(read.status, written.status);
    EXPECT_EQ(read.message, written.message);
    EXPECT_EQ(read.mesh, written.mesh);
    // ASSERT on the step count stops the test before unequal vectors would be indexed out of
    // range.
    ASSERT_EQ(read.steps.size(), written.steps.size());
    for (std::size_t i = 0; i < read.steps.size(); ++i) {
        const RepairStep& a = read.steps[i];
        const RepairStep& b = written.steps[i];
        EXPECT_EQ(a.kind, b.kind);
        // `std::tie` compares the nine counters as one tuple, so any one that differs fails the
        // check.
        EXPECT_EQ(std::tie(a.verticesMerged, a.verticesAdded, a.verticesRemoved, a.facesRemoved, a.facesAdded,
                           a.facesReversed, a.edgesStitched, a.holesFilled, a.shellsChanged),
                  std::tie(b.verticesMerged, b.verticesAdded, b.verticesRemoved, b.facesRemoved, b.facesAdded,
                           b.facesReversed, b.edgesStitched, b.holesFilled, b.shellsChanged));
        EXPECT_EQ(a.holesLeftOpen, b.holesLeftOpen);
        EXPECT_EQ(a.places, b.places);
    }
}

} // namespace

// A repair travels in format 2 with its options and one mesh; Booleans keep their bytes.
TEST_F(ExchangeFiles, CarriesARepairWithItsOptionsAndOneMesh)
{
    const PrintMesh mesh = TestMeshes::unitCube();
    WorkerInput input;
    input.source = mesh;
    // Set on purpose: a repair carries one mesh, so this operand must not appear in the bytes.
    input.operand = TestMeshes::tetrahedron(); // not written for a repair
    RepairOptions options;
    options.weldDistance = 0.25;
    options.dropVolumeBelow = 1.5;
    options.maximumHoleEdges = 77;
    options.dropFacesBelow = 3;
    options.acceptShells = true;
    input.repair = options;
    ASSERT_EQ(writeInputFile(path("input.bin"), input), WriteOutcome::Written);
    // Flags 1 comes from `acceptShells`. The options follow in field order, then the unit cube
    // alone.
    const QByteArray expected = repairInputBytes(1, 0.25, 1.5, 77, 3, mesh);
    EXPECT_EQ(contents(path("input.bin")), expected);

    WorkerInput read;
    // Preloaded so the check below proves that reading a repair clears the operand.
    read.operand = TestMeshes::tetrahedron();
    ASSERT_EQ(readInput(expected, read), InputReadOutcome::Read);
    ASSERT_TRUE(read.repair.has_value());
    EXPECT_EQ(read.repair->weldDistance, 0.25);
    EXPECT_EQ(read.repair->dropVolumeBelow, 1.5);
    EXPECT_EQ(read.repair->maximumHoleEdges, 77u);
    EXPECT_EQ(read.repair->dropFacesBelow, 3u);
    EXPECT_TRUE(read.repair->acceptShells);
    EXPECT_EQ(read.source, mesh);
    EXPECT_TRUE(read.operand.triangles.empty());

    // Every prefix is refused, and so is a byte after the mesh.
    for (qsizetype size = 0; size < expected.size(); ++size)
        EXPECT_NE(readInput(expected.left(size)), InputReadOutcome::Read) << "cut at " << size;
    EXPECT_EQ(readInput(expected + QByteArray(1, '\0')), InputReadOutcome::TrailingBytes);
    // A Boolean read after a repair asks for no repair.
    ASSERT_EQ(readInput(inputBytes(true, mesh, mesh), read), InputReadOutcome::Read);
    EXPECT_FALSE(read.repair.has_value());

    struct BadOptions {
        const char* name;
        double weld;
        double volume;
        std::int32_t holeEdges;
        std::int32_t faces;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Weld distance and volume must be finite and not negative. The largest hole must be from 1 to
    // 10000 edges, and the face count must not be negative.
    const BadOptions bad[] = {
        {"negative weld", -0.5, 0, 10, 0}, {"NaN weld", nan, 0, 10, 0}, {"infinite volume", 0, inf, 10, 0},
        {"negative volume", 0, -1, 10, 0}, {"no hole", 0, 0, 0, 0},     {"hole over the ceiling", 0, 0, 10001, 0},
        {"negative faces", 0, 0, 10, -1},
    };
    for (const BadOptions& c : bad)
        EXPECT_EQ(readInput(repairInputBytes(0, c.weld, c.volume, c.holeEdges, c.faces, mesh)),
                  InputReadOutcome::BadRepairOptions)
            << c.name;
    // Flags 2 is refused for a repair, while flags 1 (shells) is accepted above.
    EXPECT_EQ(readInput(repairInputBytes(2, 0, 0, 10, 0, mesh)), InputReadOutcome::BadFlags);
    // The upper ends: 10000 hole edges and 0x7fffffff faces are accepted.
    EXPECT_EQ(readInput(repairInputBytes(0, 0, 0, 10000, 0x7fffffff, mesh)), InputReadOutcome::Read);
    // The mesh may reach the result limits, not the operands' limit alone.
    EXPECT_EQ(readInput(repairInputBytes(0, 0, 0, 10, 0, countedMesh(1, 60000))), InputReadOutcome::Read);
    EXPECT_EQ(readInput(repairInputBytes(0, 0, 0, 10, 0, countedMesh(1, 100001))), InputReadOutcome::BadSource);
}

TEST_F(ExchangeFiles, CarriesARepairsAnswerWithItsMeshAndSteps)
{
    const RepairWorkerOutput output = repairOutput();
    ASSERT_TRUE(repairOutputFitsExchange(output));
    ASSERT_EQ(writeRepairOutputFile(path("output.bin"), output), WriteOutcome::Written);
    const QByteArray bytes = contents(path("output.bin"));
    RepairWorkerOutput read;
    // The answer is copied to a second file with `put`, so the read goes through a file that the
    // writer never opened.
    ASSERT_EQ(readRepairOutputFile(put("answer.bin", bytes), read), OutputReadOutcome::Read);
    expectSameOutput(read, output);

    // Without a mesh: the flag says so and nothing stands in its place.
    RepairWorkerOutput bare = output;
    bare.mesh = PrintMesh();
    bare.steps.clear();
    ASSERT_EQ(writeRepairOutputFile(path("bare.bin"), bare), WriteOutcome::Written);
    // Format 2, status 4, the message, the mesh flag 0, then the i32 step count 0.
    EXPECT_EQ(contents(path("bare.bin")), Bytes{}.i32(2).i32(4).text(u"fill holes: st\u00fcck").u8(0).i32(0).data);

    // Every prefix is refused, and so is a byte after the last step.
    for (qsizetype size = 0; size < bytes.size(); ++size)
        EXPECT_NE(readRepairOutputFile(put("cut.bin", bytes.left(size)), read), OutputReadOutcome::Read)
            << "cut at " << size;
    // A byte past the last step is reported as MalformedSteps, since the steps are the last part
    // read.
    EXPECT_EQ(readRepairOutputFile(put("long.bin", bytes + QByteArray(1, '\0')), read),
              OutputReadOutcome::MalformedSteps);
    // A Boolean's answer is no repair's answer, and the other way round.
    EXPECT_EQ(readOutput(bytes), OutputReadOutcome::MalformedHead);
    EXPECT_EQ(readRepairOutputFile(put("boolean.bin", Bytes{}.i32(1).i32(3).text(u"abc").data), read),
              OutputReadOutcome::MalformedHead);

    // A valid start for the step cases: format 2, status 0, empty text and no mesh.
    const QByteArray head = Bytes{}.i32(2).i32(0).text(u"").u8(0).data;
    struct Bad {
        const char* name;
        QByteArray bytes;
        OutputReadOutcome expected;
    };
    const std::vector<std::uint32_t> counts(9, 0);
    // Writes one step: its kind, nine u32 counters (the first one given, the rest 0), the hole
    // count, at most two hole sizes, then a final u32 0. A count above 2 therefore announces more
    // holes than are written.
    auto step = [&](std::uint32_t kind, std::uint32_t firstCount, std::uint32_t holes) {
        Bytes bytes;
        bytes.u32(kind).u32(firstCount);
        for (int i = 1; i < 9; ++i)
            bytes.u32(0);
        bytes.u32(holes);
        for (std::uint32_t i = 0; i < holes && i < 2; ++i)
            bytes.u32(i);
        bytes.u32(0);
        return bytes.data;
    };
    // At most 10 steps, and kinds up to 9. The counters must fit in a signed 32-bit value, and the
    // hole count must not pass 100000. A mesh flag 1 must be followed by a non-empty record.
    const Bad bad[] = {
        {"status 6", Bytes{}.i32(2).i32(6).text(u"").u8(0).i32(0).data, OutputReadOutcome::MalformedHead},
        {"negative status", Bytes{}.i32(2).i32(-1).text(u"").u8(0).i32(0).data, OutputReadOutcome::MalformedHead},
        {"empty mesh record", Bytes{}.i32(2).i32(0).text(u"").u8(1).i32(0).i32(0).i32(0).data,
         OutputReadOutcome::MalformedMesh},
        {"eleven steps", head + Bytes{}.u32(11).data, OutputReadOutcome::MalformedSteps},
        {"step kind 10", head + Bytes{}.u32(1).data + step(10, 0, 0), OutputReadOutcome::MalformedSteps},
        {"negative count", head + Bytes{}.u32(1).data + step(0, 0x80000000u, 0), OutputReadOutcome::MalformedSteps},
        {"too many holes", head + Bytes{}.u32(1).data + step(5, 0, 100001), OutputReadOutcome::MalformedSteps},
    };
    for (const Bad& c : bad)
        EXPECT_EQ(readRepairOutputFile(put("bad.bin", c.bytes), read), c.expected) << c.name;
    // Kind 9, a counter at 0x7fffffff and two holes mark the accepted upper ends.
    EXPECT_EQ(readRepairOutputFile(put("good.bin", head + Bytes{}.u32(1).data + step(9, 0x7fffffff, 2)), read),
              OutputReadOutcome::Read);

    // The worker writes nothing its parent would refuse.
    RepairWorkerOutput tooMany = output;
    tooMany.steps.resize(11);
    EXPECT_FALSE(repairOutputFitsExchange(tooMany));
    RepairWorkerOutput tooLarge = output;
    tooLarge.steps[0].facesRemoved = 0x80000000u;
    EXPECT_FALSE(repairOutputFitsExchange(tooLarge));
    RepairWorkerOutput bigMesh = output;
    bigMesh.mesh = countedMesh(1, 100001);
    EXPECT_FALSE(repairOutputFitsExchange(bigMesh));
}

// Raised limits travel in format 2 whatever the request, bound what the reader takes,
// and are refused outside the ceilings; the defaults never travel.
TEST_F(ExchangeFiles, RaisedLimitsTravelInFormatTwoAndBoundTheReading)
{
    const PrintMesh a = TestMeshes::tetrahedron();
    // 200000 operand triangles with the default memory.
    const WorkerLimits raised{200000, booleanMemoryLimitBytes};
    // Limits sit between the flags byte and the meshes. Each uint64 is split into two u32 halves,
    // high half first: triangles, then memory.
    auto limitsBytes = [&](std::uint8_t flags, std::uint64_t triangles, std::uint64_t memory) {
        return Bytes{}
            .i32(2)
            .u8(0)
            .u8(flags)
            .u32(static_cast<std::uint32_t>(triangles >> 32))
            .u32(static_cast<std::uint32_t>(triangles))
            .u32(static_cast<std::uint32_t>(memory >> 32))
            .u32(static_cast<std::uint32_t>(memory))
            .mesh(a)
            .mesh(a)
            .data;
    };

    // Even a plain union goes into format 2 once its limits differ from the defaults.
    ASSERT_EQ(writeInputFile(path("input.bin"), WorkerInput{plainRequest(false), a, a, raised}), WriteOutcome::Written);
    EXPECT_EQ(contents(path("input.bin")), limitsBytes(raisedLimitsFlag, raised.operandTriangles, raised.memoryBytes));
    // Reads only the limits from the file, without the meshes.
    EXPECT_EQ(readInputLimits(path("input.bin")), raised);
    WorkerInput read;
    ASSERT_EQ(readInputFile(path("input.bin"), read), InputReadOutcome::Read);
    EXPECT_EQ(read.limits, raised);
    EXPECT_EQ(read.request.operation, BooleanOperationKind::Union);
    EXPECT_FALSE(read.request.acceptShells);
    EXPECT_EQ(read.source, a);

    // Outside the ceilings, or "raised" to the defaults: refused, and the worker keeps its
    // default cap for such a file.
    struct LimitsCase {
        const char* name;
        std::uint64_t triangles;
        std::uint64_t memory;
    };
    // The defaults themselves, anything below them, anything past either ceiling, and memory below
    // what `workerMemoryFor` gives for the triangle count are all refused.
    const LimitsCase refused[] = {
        {"the defaults", operandFaceLimit, booleanMemoryLimitBytes},
        {"below the default triangles", operandFaceLimit - 1, booleanMemoryLimitBytes},
        {"past the triangle ceiling", workerTriangleCeiling + 1, workerMemoryCeilingBytes},
        {"too little memory for the triangles", 1000000, workerMemoryFor(1000000) - 1},
        {"below the default memory", operandFaceLimit, booleanMemoryLimitBytes - 1},
        {"past the memory ceiling", operandFaceLimit, workerMemoryCeilingBytes + 1},
    };
    for (const LimitsCase& c : refused) {
        SCOPED_TRACE(c.name);
        WorkerInput input;
        EXPECT_EQ(readInput(limitsBytes(raisedLimitsFlag, c.triangles, c.memory), input), InputReadOutcome::BadLimits);
        // For a refused file, only the default limits are returned, so the worker keeps its
        // default cap.
        EXPECT_EQ(readInputLimits(put("input.bin", limitsBytes(raisedLimitsFlag, c.triangles, c.memory))),
                  WorkerLimits{});
    }

    // The configuration's limits are clamped to the ceilings, memory raised to what the
    // triangles need.
    McutServiceConfiguration configuration;
    // An untouched configuration maps to the defaults, so nothing raised is written.
    EXPECT_EQ(workerLimits(configuration), WorkerLimits{});
    configuration.operandTriangleLimit = 400000;
    // Raising only the triangles lifts the memory to what `workerMemoryFor` gives for them.
    EXPECT_EQ(workerLimits(configuration), (WorkerLimits{400000, workerMemoryFor(400000)}));
    configuration.memoryLimitBytes = std::uint64_t{4} << 30;
    // A memory setting of 4 GiB is kept as given alongside 400000 triangles.
    EXPECT_EQ(workerLimits(configuration), (WorkerLimits{400000, std::uint64_t{4} << 30}));
    configuration.operandTriangleLimit = 10 * workerTriangleCeiling;
    configuration.memoryLimitBytes = 10 * workerMemoryCeilingBytes;
    // Both settings, at ten times their ceilings, are clamped down to the ceilings.
    EXPECT_EQ(workerLimits(configuration), (WorkerLimits{workerTriangleCeiling, workerMemoryCeilingBytes}));

    // A file past 16 MiB is read when its limits allow it, and refused unopened without them.
    const PrintMesh large = countedMesh(3 * 200000, 200000);
    const PrintMesh small = countedMesh(3, 1);
    // 250000 allowed triangles covers the 200000 + 1 sent, and the raised limits let the file be
    // read past the default size.
    ASSERT_EQ(writeInputFile(path("input.bin"), WorkerInput{plainRequest(true), large, small,
                                                            WorkerLimits{250000, booleanMemoryLimitBytes}}),
              WriteOutcome::Written);
    ASSERT_GT(QFileInfo(path("input.bin")).size(), maximumFileBytes);
    ASSERT_EQ(readInputFile(path("input.bin"), read), InputReadOutcome::Read);
    EXPECT_EQ(read.source.triangles.size(), 200000u);
    ASSERT_EQ(writeInputFile(path("input.bin"), WorkerInput{plainRequest(true), large, small, {}}),
              WriteOutcome::Written);
    // Written without raised limits, the same meshes go into format 1, and the file is refused by
    // its size.
    EXPECT_EQ(readInputFile(path("input.bin"), read), InputReadOutcome::TooLarge);
}
