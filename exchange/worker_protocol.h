#pragma once
// The exchange files between the parent and a worker: "input.bin" (the operands) and
// "output.bin" (the outcome), directly inside the worker's workspace directory. This
// header owns their names, their limits and the checks that operands and a result fit
// them; both sides use it. Both files are Qt data streams at version 20 (big-endian integers,
// IEEE doubles, UTF-16 texts), with no magic, padding or checksum. Every reader checks a
// count against its limit before it sizes any storage from it, so a hostile file can
// never make it allocate more than 300,000 vertices and 100,000 triangles per record.
// "input.bin" comes in two formats. Format 1 carries a union or a difference as one flag.
// Format 2, written only for the extended calls (an intersection, or solids of several
// shells), carries an operation code byte (0 union, 1 difference, 2 intersection) and a
// flags byte (bit 0: accept several shells; bit 1: raised limits follow; the other bits
// are 0) in place of the flag. With bit 1, two 64-bit words follow the flags: the operand
// triangle limit and the worker's memory cap in bytes (WorkerLimits); every limit of the
// exchange then scales with the triangle limit. A call within the default limits never
// writes them, so the specified calls travel exactly as before.
// Format 2 also carries a repair of one mesh (operation code 3): the flags byte (bit 0
// alone), the repair's options, then that mesh alone. The worker answers a repair with an
// "output.bin" of format 2 that carries the repaired mesh and the steps that ran.

#include "exchange/boolean_operation.h"
#include "exchange/mesh_boolean_result.h"
#include "exchange/repair_records.h"
#include "exchange/worker_bounds.h"
#include "geometry/print_mesh.h"

#include <QDir>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QDataStream;

namespace ZedirOruveved::McutWorkerProtocol {

// The two files' names inside the workspace.
constexpr QLatin1StringView inputFileName("input.bin");
constexpr QLatin1StringView outputFileName("output.bin");

constexpr std::int32_t formatNumber = 1;
constexpr std::int32_t extendedFormatNumber = 2; // "input.bin" of an extended call
constexpr std::uint8_t acceptShellsFlag = 0x01;  // bit 0 of format 2's flags byte
constexpr std::uint8_t raisedLimitsFlag = 0x02;  // bit 1: the limits follow the flags
constexpr std::uint8_t highestOperationCode = 2; // format 2: 0 union, 1 difference, 2 intersection
constexpr std::uint8_t repairOperationCode = 3;  // format 2: a repair of one mesh
constexpr qint64 maximumFileBytes = 16777216;    // a larger file is refused before opening
constexpr std::uint64_t operandFaceLimit = defaultWorkerTriangleLimit; // per operand, and both together
constexpr std::uint64_t operandVertexLimit = 3 * operandFaceLimit; // both operands together, as the parent sends them
constexpr std::uint64_t resultFaceLimit = 100000;
constexpr std::uint64_t resultVertexLimit = 300000;

// The paths of "input.bin" and "output.bin" inside the workspace directory `workspace`.
inline QString inputFilePath(const QDir& workspace)
{
    return workspace.filePath(inputFileName);
}
inline QString outputFilePath(const QDir& workspace)
{
    return workspace.filePath(outputFileName);
}

// Whether a mesh may travel in a repair: both ways within the default result limits, at
// most 100,000 triangles and 300,000 vertices (the repaired mesh is bounded the same way).
inline bool repairMeshFitsExchange(const PrintMesh& mesh)
{
    return mesh.triangles.size() <= resultFaceLimit && mesh.vertices.size() <= resultVertexLimit;
}

// Bytes of one mesh record: two counts, three doubles per vertex, three indices per triangle.
constexpr std::uint64_t meshRecordBytes(std::uint64_t vertexCount, std::uint64_t triangleCount)
{
    return 4 + 4 + 24 * vertexCount + 12 * triangleCount;
}

// What one worker run may take and return: the default limits above, or limits a
// caller raised (from the configuration, clamped to the ceilings). Every count scales
// with the operand triangle limit as the defaults do: three vertices per operand
// triangle, results twice the operands.
struct WorkerLimits {
    std::uint64_t operandTriangles = operandFaceLimit;
    std::uint64_t memoryBytes = booleanMemoryLimitBytes;

    constexpr std::uint64_t operandVertices() const { return 3 * operandTriangles; }
    constexpr std::uint64_t resultTriangles() const { return 2 * operandTriangles; }
    constexpr std::uint64_t resultVertices() const { return 6 * operandTriangles; }
    constexpr bool raised() const
    {
        return operandTriangles != operandFaceLimit || memoryBytes != booleanMemoryLimitBytes;
    }
    // The largest file either side reads: 16 MiB, or for raised limits the largest
    // "output.bin" (a result at the limits, with 16 MiB to spare for the message), which
    // is larger than the largest "input.bin".
    constexpr qint64 fileBytes() const
    {
        if (!raised())
            return maximumFileBytes;
        return static_cast<qint64>(4 + 4 + 4 + meshRecordBytes(resultVertices(), resultTriangles())) + maximumFileBytes;
    }
    constexpr bool operator==(const WorkerLimits&) const = default;
};

// Whether `limits` keeps within the ceilings, the memory cap at least what the triangle
// limit needs (workerMemoryFor): what the worker checks in a file.
bool limitsWithinCeilings(const WorkerLimits& limits);

// Whether two operands together stay within what the worker's reader of "input.bin"
// accepts: by default at most 50,000 triangles and 150,000 vertices.
inline bool operandsFitExchange(const PrintMesh& source, const PrintMesh& operand, const WorkerLimits& limits = {})
{
    return source.triangles.size() + operand.triangles.size() <= limits.operandTriangles &&
           source.vertices.size() + operand.vertices.size() <= limits.operandVertices();
}

// Whether a produced mesh stays within what the parent's reader of "output.bin" accepts:
// by default at most 100,000 triangles and 300,000 vertices.
inline bool resultFitsExchange(const PrintMesh& mesh, const WorkerLimits& limits = {})
{
    return mesh.triangles.size() <= limits.resultTriangles() && mesh.vertices.size() <= limits.resultVertices();
}

// The largest legal "input.bin" (format number, operation byte, the two operands at their
// limits together) and an "output.bin" with a mesh at the result limits both fit the file
// bound, the latter with room for a message of millions of characters.
static_assert(4 + 1 + meshRecordBytes(operandVertexLimit, operandFaceLimit) + meshRecordBytes(0, 0) == 4200021);
static_assert(4 + 1 + meshRecordBytes(operandVertexLimit, operandFaceLimit) + meshRecordBytes(0, 0) <=
              static_cast<std::uint64_t>(maximumFileBytes));
static_assert(4 + 4 + 4 + meshRecordBytes(resultVertexLimit, resultFaceLimit) <=
              static_cast<std::uint64_t>(maximumFileBytes));

// Reads one mesh record (vertex count, triangle count, coordinates, indices).
// - Refuses zero counts, more than 3·maxFaces vertices or maxFaces triangles, a
//   non-finite coordinate, an index not below the vertex count, and a short record.
// - Sizes nothing before both counts have passed. On false the mesh is to be discarded.
// - Stops at the first vertex or triangle the stream cannot supply in full, so a short
//   record with large counts costs no more than the bytes it holds. Safe for any input.
bool readMesh(QDataStream& stream, PrintMesh& mesh, std::uint64_t maxFaces);

// Writes one mesh record. Checks nothing: callers apply the reader's limits first.
void writeMesh(QDataStream& stream, const PrintMesh& mesh);

// What a whole-file writer achieved.
enum class WriteOutcome {
    Written,
    CannotOpen,  // the file could not be opened for writing
    CannotWrite, // the stream went into error, or the file could not be flushed
};

// One request and its operands, as the worker receives them. The writer picks the format
// from the request: a plain union or difference (isPlainRequest) travels in format 1, any
// other request in format 2; the reader fills the request from either.
struct WorkerInput {
    BooleanRequest request;
    PrintMesh source;
    PrintMesh operand;
    WorkerLimits limits = {}; // raised limits send the request in format 2 whatever it is
    // Set for a repair of `source` alone, which travels in format 2 with operation code 3;
    // `request`, `operand` and `limits` are then not written (the reader leaves `operand` empty).
    std::optional<RepairOptions> repair = std::nullopt;
};

// Why "input.bin" was refused, in the order the checks are made.
enum class InputReadOutcome {
    Read,
    TooLarge,         // more than maximumFileBytes; not opened
    CannotOpen,       // missing or unreadable
    BadFormatNumber,  // the format number is neither 1 nor 2
    BadOperationCode, // format 2: the operation code is above 2
    BadFlags,         // format 2: a flag bit other than bits 0 and 1 is set (bit 0 alone for a repair)
    BadLimits,        // format 2: raised limits outside the ceilings
    BadRepairOptions, // a repair: a distance or volume not finite or below 0, a largest hole outside 1 to 10,000
    BadSource,        // operand A's mesh record was refused
    BadOperand,       // operand B's mesh record was refused
    TrailingBytes,    // bytes follow operand B
    TooManyTriangles, // the two operands hold more triangles together than the limit (50,000)
};
// A repair's "input.bin" (format 2, operation code 3): after the flags byte the weld
// distance and the smallest shell volume kept (coordinates), the largest hole filled
// (integer, 1 to 10,000) and the fewest faces a kept shell has (integer, 0 or more),
// then one mesh record within the result limits, and nothing after it.

// Writes "input.bin". Checks no limits: the parent bounds the operands first.
WriteOutcome writeInputFile(const QString& path, const WorkerInput& input);
InputReadOutcome readInputFile(const QString& path, WorkerInput& input);

// The limits "input.bin" asks for, from its head alone (a few bytes): what the worker
// contains itself to before it reads any operand. Any file that does not name valid
// raised limits (missing, format 1, malformed) gives the defaults; readInputFile then
// judges the file.
WorkerLimits readInputLimits(const QString& path);

// The outcome as the parent receives it.
struct WorkerOutput {
    std::int32_t status = 0; // a MeshBooleanError number, 0 to highestBooleanErrorNumber
    QString message;         // a null text reads as empty
    PrintMesh mesh;          // only for status 0
};

enum class OutputReadOutcome {
    Read,
    TooLarge,       // more than maximumFileBytes; not opened
    CannotOpen,     // missing or unreadable
    MalformedHead,  // stream error in the head, format number not 1 (a repair: 2), or status above 5
    MalformedMesh,  // status 0 (a repair: a mesh flag) but the mesh record is refused or followed by more bytes
    MalformedSteps, // a repair: a step or a list out of its bounds, cut short, or followed by more bytes
};

// What the worker answers a repair with, as the parent receives it. Its "output.bin":
// format number 2, the status (a RepairError number, 0 to 5), the message, a flag telling
// whether a mesh record follows (within the result limits), the step count (at most one
// per step kind) and each step: its kind, its nine counts in the order of RepairStep, the
// edge counts of the holes left open and the places, each list as a count and then its
// numbers (at most 100,000 holes, 300,000 places). Every count and number is an integer
// from 0 to 2^31 - 1, and the file ends after the last step.
struct RepairWorkerOutput {
    std::int32_t status = 0; // a RepairError number
    QString message;         // a null text reads as empty
    PrintMesh mesh;          // empty when no mesh record followed
    std::vector<RepairStep> steps;
};

// Whether the worker may write `output`: its mesh within the result limits, every count
// and number within an integer, its lists within their bounds, and the file within
// maximumFileBytes.
bool repairOutputFitsExchange(const RepairWorkerOutput& output);
// Writes a repair's "output.bin"; a mesh record only for a mesh with vertices and
// triangles. Checks no limits: the worker applies repairOutputFitsExchange first.
WriteOutcome writeRepairOutputFile(const QString& path, const RepairWorkerOutput& output);
OutputReadOutcome readRepairOutputFile(const QString& path, RepairWorkerOutput& output);

// Writes "output.bin": format number, the result's error and message, and the mesh only
// when the error is None. Checks no limits: the worker bounds the result first.
WriteOutcome writeOutputFile(const QString& path, const MeshBooleanResult& result);
// A status from 1 to 5 ends the reading: whatever follows the message is not read. The
// mesh and the file are bounded by the run's limits.
OutputReadOutcome readOutputFile(const QString& path, WorkerOutput& output, const WorkerLimits& limits = {});

// Bytes of the "output.bin" that writeOutputFile makes of `result`: format number,
// status, the message as a UTF-16 text with its byte count, and the mesh record for None.
inline std::uint64_t outputFileBytes(const MeshBooleanResult& result)
{
    const auto messageBytes = 2 * static_cast<std::uint64_t>(QString::fromStdString(result.message).size());
    const std::uint64_t head = 4 + 4 + 4 + messageBytes;
    if (result.error != MeshBooleanError::None)
        return head;
    return head + meshRecordBytes(result.mesh.vertices.size(), result.mesh.triangles.size());
}

} // namespace ZedirOruveved::McutWorkerProtocol
