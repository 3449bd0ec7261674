// Feeds any bytes to the worker's reader of "input.bin". A file it accepts must come back
// byte for byte from the writer, except format 1's operation byte, which any non-zero
// value turns into a difference and the writer spells as 1. Format 2's operation code and
// flags come back unchanged.
#include "accepted_mesh.h"
#include "boolean/worker_protocol.h"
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

    const std::size_t faces = input.source.triangles.size() + input.operand.triangles.size();
    FUZZ_CHECK(faces <= operandFaceLimit);
    checkAcceptedMesh(input.source, operandFaceLimit);
    checkAcceptedMesh(input.operand, operandFaceLimit);
    if (input.extended) {
        FUZZ_CHECK(size > 5 && data[3] == extendedFormatNumber && !input.subtract);
        FUZZ_CHECK(data[4] == static_cast<std::uint8_t>(input.extended->operation) && data[4] <= highestOperationCode);
        FUZZ_CHECK(data[5] == (input.extended->acceptShells ? acceptShellsFlag : 0));
    } else {
        FUZZ_CHECK(input.subtract == (size > 4 && data[4] != 0));
    }

    const QString again = FuzzWorkspace::path("again.bin");
    FUZZ_CHECK(writeInputFile(again, input) == WriteOutcome::Written);
    QByteArray expected(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!input.extended)
        expected[4] = input.subtract ? 1 : 0;
    FUZZ_CHECK(FuzzWorkspace::contents(again) == expected);
    return 0;
}
