#include "exchange/worker_protocol.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace ZedirOruveved::McutWorkerProtocol {

namespace {

// Qt 6.0's data-stream format; set explicitly so the bytes never follow the Qt release.
constexpr int streamVersion = QDataStream::Qt_6_0;
static_assert(streamVersion == 20);

// Reads one integer field; a field the file cannot supply in full reads as zero.
std::uint32_t readWord(QDataStream& stream)
{
    quint32 value = 0;
    stream >> value;
    return stream.status() == QDataStream::Ok ? value : 0;
}

// True when `count` exceeds `factor`·`limit`, without overflowing for huge limits.
bool exceeds(std::uint32_t count, std::uint64_t limit, std::uint64_t factor)
{
    if (limit > std::numeric_limits<std::uint64_t>::max() / factor)
        return false;
    return count > limit * factor;
}

// The file is refused by size before it is opened; a missing file has size 0 here and
// fails to open.
enum class OpenOutcome { Opened, TooLarge, CannotOpen };

// Reads the whole file into `bytes` (at most `largest` bytes, checked before opening).
OpenOutcome readWholeFile(const QString& path, QByteArray& bytes, qint64 largest)
{
    if (QFileInfo(path).size() > largest)
        return OpenOutcome::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return OpenOutcome::CannotOpen;
    bytes = file.readAll();
    return OpenOutcome::Opened;
}

// A mesh record's fields: big-endian 32-bit words and IEEE doubles, as the data stream
// writes them, encoded and decoded a block at a time rather than field by field.
constexpr std::size_t wordBytes = 4;
constexpr std::size_t vertexBytes = 3 * 8;
constexpr std::size_t triangleBytes = 3 * wordBytes;
// Records are read in blocks of this many bytes, so a short record with large counts
// costs no more reading than the bytes it holds.
constexpr std::size_t blockBytes = 48 * 1024;
static_assert(blockBytes % vertexBytes == 0 && blockBytes % triangleBytes == 0);

void putWord(char* at, std::uint32_t value)
{
    qToBigEndian(value, at);
}

void putDouble(char* at, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian(bits, at);
}

double takeDouble(const char* at)
{
    const std::uint64_t bits = qFromBigEndian<std::uint64_t>(at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::size_t meshRecordBytes(const PrintMesh& mesh)
{
    return 2 * wordBytes + mesh.vertices.size() * vertexBytes + mesh.triangles.size() * triangleBytes;
}

// Encodes a mesh record at `at`, which has room for meshRecordBytes(mesh).
void encodeMesh(char* at, const PrintMesh& mesh)
{
    // The counts as the stream writes a qint32: their low 32 bits.
    putWord(at, static_cast<std::uint32_t>(mesh.vertices.size()));
    putWord(at + wordBytes, static_cast<std::uint32_t>(mesh.triangles.size()));
    at += 2 * wordBytes;
    for (const Point& vertex : mesh.vertices) {
        putDouble(at, vertex.x);
        putDouble(at + 8, vertex.y);
        putDouble(at + 16, vertex.z);
        at += vertexBytes;
    }
    for (const Triangle& triangle : mesh.triangles) {
        putWord(at, triangle[0]);
        putWord(at + wordBytes, triangle[1]);
        putWord(at + 2 * wordBytes, triangle[2]);
        at += triangleBytes;
    }
}

// Appends a mesh record to a file's bytes.
void appendMesh(QByteArray& bytes, const PrintMesh& mesh)
{
    const auto start = bytes.size();
    bytes.resize(start + static_cast<qsizetype>(meshRecordBytes(mesh)));
    encodeMesh(bytes.data() + start, mesh);
}

// The head of a file (the fields before the mesh records) through a version-20 stream,
// into the buffer that then receives the records.
template <typename Fields> QByteArray headBytes(Fields&& write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    write(stream);
    return bytes;
}

// Opens with truncation and writes the whole file in one call, then flushes.
WriteOutcome writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return WriteOutcome::CannotOpen;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return WriteOutcome::CannotWrite;
    file.close();
    return WriteOutcome::Written;
}

// The largest count or number a repair's answer carries: a non-negative integer.
constexpr std::uint64_t largestRepairNumber = 0x7fffffff;
// A repair's answer lists at most this many steps, holes left open and places per step.
constexpr std::uint32_t repairStepLimit = static_cast<std::uint32_t>(RepairStepKind::RemoveUnusedVertices) + 1;
constexpr std::uint64_t repairHolesLimit = resultFaceLimit;
constexpr std::uint64_t repairPlacesLimit = resultVertexLimit;

// A step's counts in the order they travel.
constexpr std::uint64_t RepairStep::*repairStepCounts[] = {
    &RepairStep::verticesMerged, &RepairStep::verticesAdded, &RepairStep::verticesRemoved,
    &RepairStep::facesRemoved,   &RepairStep::facesAdded,    &RepairStep::facesReversed,
    &RepairStep::edgesStitched,  &RepairStep::holesFilled,   &RepairStep::shellsChanged,
};

// A repair's options after the flags byte; a file that ends inside them reads zeros,
// and a largest hole of 0 is refused.
InputReadOutcome readRepairOptions(QDataStream& stream, bool acceptShells, WorkerInput& input)
{
    double weldDistance = 0.0;
    double dropVolumeBelow = 0.0;
    stream >> weldDistance >> dropVolumeBelow;
    const std::uint32_t maximumHoleEdges = readWord(stream);
    const std::uint32_t dropFacesBelow = readWord(stream);
    if (!(weldDistance >= 0.0) || !std::isfinite(weldDistance) || !(dropVolumeBelow >= 0.0) ||
        !std::isfinite(dropVolumeBelow) || maximumHoleEdges < 1 || maximumHoleEdges > maximumHoleEdgesCeiling ||
        dropFacesBelow > largestRepairNumber)
        return InputReadOutcome::BadRepairOptions;
    RepairOptions options;
    options.weldDistance = weldDistance;
    options.dropVolumeBelow = dropVolumeBelow;
    options.maximumHoleEdges = maximumHoleEdges;
    options.dropFacesBelow = dropFacesBelow;
    options.acceptShells = acceptShells;
    input.repair = options;
    return InputReadOutcome::Read;
}

// Format 2's operation code and flags, and for a repair its options. A file that ends
// inside them reads zeros there and is refused when the first mesh record cannot be read.
InputReadOutcome readExtendedHead(QDataStream& stream, WorkerInput& input)
{
    quint8 operation = 0;
    quint8 flags = 0;
    stream >> operation >> flags;
    if (operation > repairOperationCode)
        return InputReadOutcome::BadOperationCode;
    if ((flags & ~(acceptShellsFlag | raisedLimitsFlag)) != 0)
        return InputReadOutcome::BadFlags;
    const bool acceptShells = (flags & acceptShellsFlag) != 0;
    input.limits = WorkerLimits{};
    if (operation == repairOperationCode) {
        // A repair is bounded by the result limits alone: it carries no raised limits.
        if ((flags & raisedLimitsFlag) != 0)
            return InputReadOutcome::BadFlags;
        return readRepairOptions(stream, acceptShells, input);
    }
    input.request = BooleanRequest{static_cast<BooleanOperationKind>(operation), acceptShells};
    input.repair.reset();
    if ((flags & raisedLimitsFlag) != 0) {
        quint64 triangles = 0;
        quint64 memory = 0;
        stream >> triangles >> memory;
        input.limits = WorkerLimits{triangles, memory};
        if (stream.status() != QDataStream::Ok || !input.limits.raised() || !limitsWithinCeilings(input.limits))
            return InputReadOutcome::BadLimits;
    }
    return InputReadOutcome::Read;
}

// A list of a repair step: its count, then its numbers.
void writeRepairList(QDataStream& stream, const std::vector<std::uint64_t>& list)
{
    stream << static_cast<quint32>(list.size());
    for (const std::uint64_t value : list)
        stream << static_cast<quint32>(value);
}

bool readRepairList(QDataStream& stream, std::vector<std::uint64_t>& list, std::uint64_t limit)
{
    const std::uint32_t count = readWord(stream);
    if (count > limit || stream.status() != QDataStream::Ok)
        return false;
    list.resize(count);
    for (std::uint64_t& value : list) {
        value = readWord(stream);
        if (value > largestRepairNumber || stream.status() != QDataStream::Ok)
            return false;
    }
    return true;
}

bool listFits(const std::vector<std::uint64_t>& list, std::uint64_t limit)
{
    return list.size() <= limit &&
           std::all_of(list.begin(), list.end(), [](std::uint64_t value) { return value <= largestRepairNumber; });
}

bool carriesMesh(const PrintMesh& mesh)
{
    return !mesh.vertices.empty() && !mesh.triangles.empty();
}

// Reads a whole "output.bin" of at most `largest` bytes into `bytes`: Read, or why not.
OutputReadOutcome openOutput(const QString& path, qint64 largest, QByteArray& bytes)
{
    switch (readWholeFile(path, bytes, largest)) {
    case OpenOutcome::TooLarge:
        return OutputReadOutcome::TooLarge;
    case OpenOutcome::CannotOpen:
        return OutputReadOutcome::CannotOpen;
    case OpenOutcome::Opened:
        break;
    }
    return OutputReadOutcome::Read;
}

// The head both kinds of "output.bin" begin with: the format number, which must be
// `format`, the status, at most `highestStatus`, and the message (a null text reads as
// empty). False when the stream ends or errs inside it.
bool readOutputHead(QDataStream& stream, std::int32_t format, int highestStatus, std::int32_t& status, QString& message)
{
    const std::uint32_t readFormat = readWord(stream);
    const std::uint32_t readStatus = readWord(stream);
    QString text;
    stream >> text; // a null text counts as empty; an odd byte count sets the error
    if (stream.status() != QDataStream::Ok || readFormat != static_cast<std::uint32_t>(format) ||
        readStatus > static_cast<std::uint32_t>(highestStatus))
        return false;
    status = static_cast<std::int32_t>(readStatus);
    message = text.isNull() ? QString(QLatin1StringView("")) : text;
    return true;
}

} // namespace

bool limitsWithinCeilings(const WorkerLimits& limits)
{
    return limits.operandTriangles >= defaultWorkerTriangleLimit && limits.operandTriangles <= workerTriangleCeiling &&
           limits.memoryBytes >= std::max(booleanMemoryLimitBytes, workerMemoryFor(limits.operandTriangles)) &&
           limits.memoryBytes <= workerMemoryCeilingBytes;
}

bool readMesh(QDataStream& stream, PrintMesh& mesh, std::uint64_t maxFaces)
{
    const std::uint32_t vertexCount = readWord(stream);
    const std::uint32_t triangleCount = readWord(stream);
    // A negative count arrives here as a value of 2^31 or more and fails as too large.
    if (vertexCount == 0 || triangleCount == 0 || exceeds(vertexCount, maxFaces, 3) ||
        exceeds(triangleCount, maxFaces, 1))
        return false;

    mesh.vertices.resize(vertexCount);
    mesh.triangles.resize(triangleCount);
    // A block the stream cannot supply in full ends the record: a short file with large
    // counts is refused without reading past its end.
    char block[blockBytes];
    auto readBlock = [&stream, &block](std::size_t bytes) {
        if (stream.readRawData(block, static_cast<int>(bytes)) == static_cast<int>(bytes))
            return true;
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    };
    for (std::size_t first = 0; first < vertexCount; first += blockBytes / vertexBytes) {
        const std::size_t count = std::min<std::size_t>(vertexCount - first, blockBytes / vertexBytes);
        if (!readBlock(count * vertexBytes))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            const char* at = block + i * vertexBytes;
            Point& vertex = mesh.vertices[first + i];
            vertex = {takeDouble(at), takeDouble(at + 8), takeDouble(at + 16)};
            if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y) || !std::isfinite(vertex.z))
                return false;
        }
    }
    for (std::size_t first = 0; first < triangleCount; first += blockBytes / triangleBytes) {
        const std::size_t count = std::min<std::size_t>(triangleCount - first, blockBytes / triangleBytes);
        if (!readBlock(count * triangleBytes))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            Triangle& triangle = mesh.triangles[first + i];
            for (std::size_t corner = 0; corner < 3; ++corner) {
                triangle[corner] = qFromBigEndian<std::uint32_t>(block + i * triangleBytes + corner * wordBytes);
                if (triangle[corner] >= vertexCount)
                    return false;
            }
        }
    }
    return stream.status() == QDataStream::Ok;
}

void writeMesh(QDataStream& stream, const PrintMesh& mesh)
{
    QByteArray bytes(static_cast<qsizetype>(meshRecordBytes(mesh)), Qt::Uninitialized);
    encodeMesh(bytes.data(), mesh);
    stream.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
}

WriteOutcome writeInputFile(const QString& path, const WorkerInput& input)
{
    QByteArray bytes = headBytes([&](QDataStream& stream) {
        // A plain union or difference keeps format 1 byte for byte; every other request,
        // and a repair, names format 2.
        if (input.repair) {
            const RepairOptions& options = *input.repair;
            stream << extendedFormatNumber << static_cast<quint8>(repairOperationCode)
                   << static_cast<quint8>(options.acceptShells ? acceptShellsFlag : 0) << options.weldDistance
                   << options.dropVolumeBelow << static_cast<quint32>(options.maximumHoleEdges)
                   << static_cast<quint32>(options.dropFacesBelow);
        } else if (isPlainRequest(input.request) && !input.limits.raised()) {
            stream << formatNumber << (input.request.operation == BooleanOperationKind::Difference);
        } else {
            std::uint8_t flags = input.request.acceptShells ? acceptShellsFlag : 0;
            if (input.limits.raised())
                flags |= raisedLimitsFlag;
            stream << extendedFormatNumber << static_cast<quint8>(input.request.operation)
                   << static_cast<quint8>(flags);
            if (input.limits.raised())
                stream << static_cast<quint64>(input.limits.operandTriangles)
                       << static_cast<quint64>(input.limits.memoryBytes);
        }
    });
    if (input.repair) {
        appendMesh(bytes, input.source);
        return writeFile(path, bytes);
    }
    bytes.reserve(bytes.size() +
                  static_cast<qsizetype>(meshRecordBytes(input.source) + meshRecordBytes(input.operand)));
    appendMesh(bytes, input.source);
    appendMesh(bytes, input.operand);
    return writeFile(path, bytes);
}

InputReadOutcome readInputFile(const QString& path, WorkerInput& input)
{
    // The file may be as large as its own limits allow, which only its head can say.
    const WorkerLimits asked = readInputLimits(path);
    QByteArray bytes;
    switch (readWholeFile(path, bytes, asked.fileBytes())) {
    case OpenOutcome::TooLarge:
        return InputReadOutcome::TooLarge;
    case OpenOutcome::CannotOpen:
        return InputReadOutcome::CannotOpen;
    case OpenOutcome::Opened:
        break;
    }
    QDataStream stream(bytes);
    stream.setVersion(streamVersion);

    const std::uint32_t format = readWord(stream);
    if (format == static_cast<std::uint32_t>(extendedFormatNumber)) {
        if (const InputReadOutcome head = readExtendedHead(stream, input); head != InputReadOutcome::Read)
            return head;
    } else {
        bool subtract = false;
        stream >> subtract; // any non-zero byte means difference
        if (format != static_cast<std::uint32_t>(formatNumber))
            return InputReadOutcome::BadFormatNumber;
        input.request = plainRequest(subtract);
        input.repair.reset();
    }
    if (input.repair) {
        // A repair's one mesh, within the result limits.
        input.operand = PrintMesh();
        if (!readMesh(stream, input.source, resultFaceLimit))
            return InputReadOutcome::BadSource;
        return stream.atEnd() ? InputReadOutcome::Read : InputReadOutcome::TrailingBytes;
    }
    const std::uint64_t triangleLimit = input.limits.operandTriangles;
    if (!readMesh(stream, input.source, triangleLimit))
        return InputReadOutcome::BadSource;
    if (!readMesh(stream, input.operand, triangleLimit))
        return InputReadOutcome::BadOperand;
    if (!stream.atEnd())
        return InputReadOutcome::TrailingBytes;
    if (input.source.triangles.size() + input.operand.triangles.size() > triangleLimit)
        return InputReadOutcome::TooManyTriangles;
    return InputReadOutcome::Read;
}

WriteOutcome writeOutputFile(const QString& path, const MeshBooleanResult& result)
{
    QByteArray bytes = headBytes([&](QDataStream& stream) {
        stream << static_cast<qint32>(formatNumber) << static_cast<qint32>(result.error);
        // An empty message converts to an empty, not a null, text: byte count 0.
        stream << QString::fromStdString(result.message);
    });
    if (result.error == MeshBooleanError::None)
        appendMesh(bytes, result.mesh);
    return writeFile(path, bytes);
}

WorkerLimits readInputLimits(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Format number, operation, flags and the two limit words.
    constexpr qint64 headBytes = 4 + 1 + 1 + 8 + 8;
    QDataStream stream(file.read(headBytes));
    stream.setVersion(streamVersion);
    if (readWord(stream) != static_cast<std::uint32_t>(extendedFormatNumber))
        return {};
    WorkerInput head;
    if (readExtendedHead(stream, head) != InputReadOutcome::Read)
        return {};
    return head.limits;
}

OutputReadOutcome readOutputFile(const QString& path, WorkerOutput& output, const WorkerLimits& limits)
{
    QByteArray bytes;
    if (const OutputReadOutcome opened = openOutput(path, limits.fileBytes(), bytes); opened != OutputReadOutcome::Read)
        return opened;
    QDataStream stream(bytes);
    stream.setVersion(streamVersion);
    if (!readOutputHead(stream, formatNumber, highestBooleanErrorNumber, output.status, output.message))
        return OutputReadOutcome::MalformedHead;
    if (output.status != static_cast<std::int32_t>(MeshBooleanError::None))
        return OutputReadOutcome::Read;
    if (!readMesh(stream, output.mesh, limits.resultTriangles()) || !stream.atEnd())
        return OutputReadOutcome::MalformedMesh;
    return OutputReadOutcome::Read;
}

bool repairOutputFitsExchange(const RepairWorkerOutput& output)
{
    if (!resultFitsExchange(output.mesh) || output.steps.size() > repairStepLimit)
        return false;
    std::uint64_t bytes = 4 + 4 + 4 + 2 * static_cast<std::uint64_t>(output.message.size()) + 1 + 4;
    if (carriesMesh(output.mesh))
        bytes += meshRecordBytes(output.mesh.vertices.size(), output.mesh.triangles.size());
    for (const RepairStep& step : output.steps) {
        for (const auto count : repairStepCounts) {
            if (step.*count > largestRepairNumber)
                return false;
        }
        if (!listFits(step.holesLeftOpen, repairHolesLimit) || !listFits(step.places, repairPlacesLimit))
            return false;
        bytes += 4 * (1 + std::size(repairStepCounts) + 2 + step.holesLeftOpen.size() + step.places.size());
    }
    return bytes <= static_cast<std::uint64_t>(maximumFileBytes);
}

WriteOutcome writeRepairOutputFile(const QString& path, const RepairWorkerOutput& output)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    // An empty message converts to an empty, not a null, text: byte count 0.
    stream << extendedFormatNumber << output.status
           << (output.message.isNull() ? QString(QLatin1StringView("")) : output.message);
    const bool withMesh = carriesMesh(output.mesh);
    stream << withMesh;
    if (withMesh)
        writeMesh(stream, output.mesh);
    stream << static_cast<quint32>(output.steps.size());
    for (const RepairStep& step : output.steps) {
        stream << static_cast<quint32>(step.kind);
        for (const auto count : repairStepCounts)
            stream << static_cast<quint32>(step.*count);
        writeRepairList(stream, step.holesLeftOpen);
        writeRepairList(stream, step.places);
    }
    if (stream.status() != QDataStream::Ok)
        return WriteOutcome::CannotWrite;
    return writeFile(path, bytes);
}

OutputReadOutcome readRepairOutputFile(const QString& path, RepairWorkerOutput& output)
{
    QByteArray bytes;
    if (const OutputReadOutcome opened = openOutput(path, maximumFileBytes, bytes); opened != OutputReadOutcome::Read)
        return opened;
    QDataStream stream(bytes);
    stream.setVersion(streamVersion);
    if (!readOutputHead(stream, extendedFormatNumber, highestRepairErrorNumber, output.status, output.message))
        return OutputReadOutcome::MalformedHead;
    bool withMesh = false;
    stream >> withMesh;
    output.mesh = PrintMesh();
    if (stream.status() != QDataStream::Ok || (withMesh && !readMesh(stream, output.mesh, resultFaceLimit)))
        return OutputReadOutcome::MalformedMesh;
    const std::uint32_t stepCount = readWord(stream);
    if (stepCount > repairStepLimit || stream.status() != QDataStream::Ok)
        return OutputReadOutcome::MalformedSteps;
    output.steps.assign(stepCount, RepairStep{});
    for (RepairStep& step : output.steps) {
        const std::uint32_t kind = readWord(stream);
        if (kind >= repairStepLimit)
            return OutputReadOutcome::MalformedSteps;
        step.kind = static_cast<RepairStepKind>(kind);
        for (const auto count : repairStepCounts) {
            step.*count = readWord(stream);
            if (step.*count > largestRepairNumber)
                return OutputReadOutcome::MalformedSteps;
        }
        if (!readRepairList(stream, step.holesLeftOpen, repairHolesLimit) ||
            !readRepairList(stream, step.places, repairPlacesLimit))
            return OutputReadOutcome::MalformedSteps;
    }
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return OutputReadOutcome::MalformedSteps;
    return OutputReadOutcome::Read;
}

} // namespace ZedirOruveved::McutWorkerProtocol
