#include "boolean/worker_protocol.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cmath>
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

double readCoordinate(QDataStream& stream)
{
    double value = 0.0;
    stream >> value;
    return stream.status() == QDataStream::Ok ? value : 0.0;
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

OpenOutcome openForReading(QFile& file)
{
    if (QFileInfo(file.fileName()).size() > maximumFileBytes)
        return OpenOutcome::TooLarge;
    if (!file.open(QIODevice::ReadOnly))
        return OpenOutcome::CannotOpen;
    return OpenOutcome::Opened;
}

// Opens with truncation, lets `write` fill a version-20 stream, then checks the stream
// and flushes.
template <typename Fields> WriteOutcome writeFile(const QString& path, Fields&& write)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return WriteOutcome::CannotOpen;
    QDataStream stream(&file);
    stream.setVersion(streamVersion);
    write(stream);
    if (stream.status() != QDataStream::Ok || !file.flush())
        return WriteOutcome::CannotWrite;
    file.close();
    return WriteOutcome::Written;
}

} // namespace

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
    for (Point& vertex : mesh.vertices) {
        vertex.x = readCoordinate(stream);
        vertex.y = readCoordinate(stream);
        vertex.z = readCoordinate(stream);
        if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y) || !std::isfinite(vertex.z))
            return false;
        // Once the file has ended every further field reads as zero and the record is
        // refused at the end anyway; stopping here spares a short file with large counts
        // hundreds of thousands of reads past its end.
        if (stream.status() != QDataStream::Ok)
            return false;
    }
    for (Triangle& triangle : mesh.triangles) {
        for (std::uint32_t& index : triangle) {
            index = readWord(stream);
            if (index >= vertexCount)
                return false;
        }
        if (stream.status() != QDataStream::Ok)
            return false;
    }
    // The zeros of a truncated record pass every check above; only the stream knows.
    return stream.status() == QDataStream::Ok;
}

void writeMesh(QDataStream& stream, const PrintMesh& mesh)
{
    stream << static_cast<qint32>(mesh.vertices.size()) << static_cast<qint32>(mesh.triangles.size());
    for (const Point& vertex : mesh.vertices)
        stream << vertex.x << vertex.y << vertex.z;
    for (const Triangle& triangle : mesh.triangles)
        stream << triangle[0] << triangle[1] << triangle[2];
}

WriteOutcome writeInputFile(const QString& path, const WorkerInput& input)
{
    return writeFile(path, [&](QDataStream& stream) {
        stream << formatNumber << input.subtract;
        writeMesh(stream, input.source);
        writeMesh(stream, input.operand);
    });
}

InputReadOutcome readInputFile(const QString& path, WorkerInput& input)
{
    QFile file(path);
    switch (openForReading(file)) {
    case OpenOutcome::TooLarge:
        return InputReadOutcome::TooLarge;
    case OpenOutcome::CannotOpen:
        return InputReadOutcome::CannotOpen;
    case OpenOutcome::Opened:
        break;
    }
    QDataStream stream(&file);
    stream.setVersion(streamVersion);

    const std::uint32_t format = readWord(stream);
    bool subtract = false;
    stream >> subtract; // any non-zero byte means difference
    if (format != static_cast<std::uint32_t>(formatNumber))
        return InputReadOutcome::BadFormatNumber;
    input.subtract = subtract;
    if (!readMesh(stream, input.source, operandFaceLimit))
        return InputReadOutcome::BadSource;
    if (!readMesh(stream, input.operand, operandFaceLimit))
        return InputReadOutcome::BadOperand;
    if (!stream.atEnd())
        return InputReadOutcome::TrailingBytes;
    if (input.source.triangles.size() + input.operand.triangles.size() > operandFaceLimit)
        return InputReadOutcome::TooManyTriangles;
    return InputReadOutcome::Read;
}

WriteOutcome writeOutputFile(const QString& path, const MeshBooleanResult& result)
{
    return writeFile(path, [&](QDataStream& stream) {
        stream << static_cast<qint32>(formatNumber) << static_cast<qint32>(result.error);
        // An empty message converts to an empty, not a null, text: byte count 0.
        stream << QString::fromStdString(result.message);
        if (result.error == MeshBooleanError::None)
            writeMesh(stream, result.mesh);
    });
}

OutputReadOutcome readOutputFile(const QString& path, WorkerOutput& output)
{
    QFile file(path);
    switch (openForReading(file)) {
    case OpenOutcome::TooLarge:
        return OutputReadOutcome::TooLarge;
    case OpenOutcome::CannotOpen:
        return OutputReadOutcome::CannotOpen;
    case OpenOutcome::Opened:
        break;
    }
    QDataStream stream(&file);
    stream.setVersion(streamVersion);

    const std::uint32_t format = readWord(stream);
    const std::uint32_t status = readWord(stream);
    QString message;
    stream >> message; // a null text counts as empty; an odd byte count sets the error
    if (stream.status() != QDataStream::Ok || format != static_cast<std::uint32_t>(formatNumber) ||
        status > static_cast<std::uint32_t>(highestBooleanErrorNumber))
        return OutputReadOutcome::MalformedHead;
    output.status = static_cast<std::int32_t>(status);
    output.message = message.isNull() ? QString(QLatin1StringView("")) : message;
    if (status != static_cast<std::uint32_t>(MeshBooleanError::None))
        return OutputReadOutcome::Read;
    if (!readMesh(stream, output.mesh, resultFaceLimit) || !stream.atEnd())
        return OutputReadOutcome::MalformedMesh;
    return OutputReadOutcome::Read;
}

} // namespace ZedirOruveved::McutWorkerProtocol
