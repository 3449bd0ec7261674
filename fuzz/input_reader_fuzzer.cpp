// Feeds any bytes to the worker's reader of "input.bin". A file it accepts must come back
// from the writer with its operands byte for byte and a head written from the request it
// was read as: format 1's operation byte as 0 or 1 (any non-zero value reads as a
// difference), a format-2 file that asks for a plain union or difference as format 1, and
// every other format-2 file (a repair included) with its operation code and flags
// unchanged, and raised limits with their two words unchanged. Whatever a file asks, the
// limits stay within the ceilings and bound the operands.
#include "accepted_mesh.h"
#include "exchange/worker_protocol.h"
#include "fuzz_check.h"
#include "fuzz_workspace.h"

#include <cstddef>
#include <cstdint>

using namespace ZedirOruveved;
using namespace ZedirOruveved::McutWorkerProtocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WorkerInput input;
    const InputReadOutcome outcome = readInputFile(FuzzWorkspace::put("input.bin", data, size), input);
    FUZZ_CHECK(outcome != InputReadOutcome::TooLarge && outcome != InputReadOutcome::CannotOpen);
    if (outcome != InputReadOutcome::Read)
        return 0;

    if (input.repair) {
        // A repair: its one mesh within the result limits; written again, byte for byte
        // the same file (the flags byte is 0 or 1, the options travel unchanged).
        FUZZ_CHECK(size > 5 && data[3] == extendedFormatNumber && data[4] == repairOperationCode);
        FUZZ_CHECK(input.operand.vertices.empty() && input.operand.triangles.empty());
        checkAcceptedMesh(input.source, resultFaceLimit);
        const QString again = FuzzWorkspace::path("again.bin");
        FUZZ_CHECK(writeInputFile(again, input) == WriteOutcome::Written);
        FUZZ_CHECK(FuzzWorkspace::contents(again) ==
                   QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        WorkerInput reread;
        FUZZ_CHECK(readInputFile(again, reread) == InputReadOutcome::Read && reread.repair.has_value());
        return 0;
    }

    const std::uint64_t limit = input.limits.operandTriangles;
    FUZZ_CHECK(input.limits == WorkerLimits{} || limitsWithinCeilings(input.limits));
    const std::size_t faces = input.source.triangles.size() + input.operand.triangles.size();
    FUZZ_CHECK(faces <= limit);
    checkAcceptedMesh(input.source, limit);
    checkAcceptedMesh(input.operand, limit);
    const bool extended = size > 5 && data[3] == extendedFormatNumber;
    if (extended) {
        FUZZ_CHECK(data[4] == static_cast<std::uint8_t>(input.request.operation) && data[4] <= highestOperationCode);
        FUZZ_CHECK(data[5] == ((input.request.acceptShells ? acceptShellsFlag : 0) |
                               (input.limits.raised() ? raisedLimitsFlag : 0)));
    } else {
        FUZZ_CHECK(input.request.operation ==
                   (data[4] != 0 ? BooleanOperationKind::Difference : BooleanOperationKind::Union));
        FUZZ_CHECK(!input.request.acceptShells);
    }

    // Written again, the request picks its format: format 1 for a plain union or
    // difference (whichever format carried it), format 2 for every other request; the
    // operands follow byte for byte.
    const QString again = FuzzWorkspace::path("again.bin");
    FUZZ_CHECK(writeInputFile(again, input) == WriteOutcome::Written);
    const QByteArray written = FuzzWorkspace::contents(again);
    const qsizetype limitBytes = input.limits.raised() ? 16 : 0;
    const qsizetype headBytes = extended ? 6 + limitBytes : 5;
    const bool writtenPlain = isPlainRequest(input.request) && !input.limits.raised();
    const qsizetype writtenHeadBytes = writtenPlain ? 5 : 6 + limitBytes;
    const QByteArray operands(reinterpret_cast<const char*>(data) + headBytes,
                              static_cast<qsizetype>(size) - headBytes);
    FUZZ_CHECK(written.mid(writtenHeadBytes) == operands);
    if (writtenPlain)
        FUZZ_CHECK(written.left(5) == QByteArray::fromHex("00000001") +
                                          char(input.request.operation == BooleanOperationKind::Difference ? 1 : 0));
    else
        FUZZ_CHECK(written.left(6 + limitBytes) == QByteArray(reinterpret_cast<const char*>(data), 6 + limitBytes));
    return 0;
}
