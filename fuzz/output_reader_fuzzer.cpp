// Feeds any bytes to the parent's reader of "output.bin". An accepted file must come back
// from the writer as the same bytes, up to the end of what the reader consumed (after a
// failure status nothing past the message is read). Two spellings are not canonical and
// are normalised first: a null text, which the writer spells as empty, and a message
// that does not survive the trip to UTF-8 and back (an unpaired surrogate); for those the
// re-encoded file must at least read back to the same outcome. The same bytes go to the
// reader of a repair's answer as well.
#include "accepted_mesh.h"
#include "exchange/worker_protocol.h"
#include "fuzz_check.h"
#include "fuzz_workspace.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cstddef>
#include <cstdint>

using namespace ZedirOruveved;
using namespace ZedirOruveved::McutWorkerProtocol;

namespace {

MeshBooleanResult asResult(const WorkerOutput& output)
{
    MeshBooleanResult result;
    result.error = static_cast<MeshBooleanError>(output.status);
    result.message = output.message.toStdString();
    result.mesh = output.mesh;
    return result;
}

// The head as the writer spells it: format number, status, the message as a non-null text.
QByteArray canonicalHead(const WorkerOutput& output)
{
    QByteArray head;
    QDataStream stream(&head, QIODevice::WriteOnly);
    stream.setVersion(20);
    stream << qint32(1) << qint32(output.status) << QString::fromStdString(output.message.toStdString());
    return head;
}

// The parent's reader of a repair's answer on the same bytes: an accepted answer is
// written again the same but for a non-null message and a mesh flag of 1, and reads back
// to the same answer.
void checkRepairAnswer(const std::uint8_t* data, std::size_t size)
{
    RepairWorkerOutput answer;
    const OutputReadOutcome outcome = readRepairOutputFile(FuzzWorkspace::put("repair.bin", data, size), answer);
    FUZZ_CHECK(outcome != OutputReadOutcome::TooLarge && outcome != OutputReadOutcome::CannotOpen);
    if (outcome != OutputReadOutcome::Read)
        return;
    FUZZ_CHECK(answer.status >= 0 && answer.status <= highestRepairErrorNumber);
    FUZZ_CHECK(!answer.message.isNull());
    if (!answer.mesh.triangles.empty())
        checkAcceptedMesh(answer.mesh, resultFaceLimit);
    FUZZ_CHECK(repairOutputFitsExchange(answer));
    const QString again = FuzzWorkspace::path("repair-again.bin");
    FUZZ_CHECK(writeRepairOutputFile(again, answer) == WriteOutcome::Written);
    RepairWorkerOutput reread;
    FUZZ_CHECK(readRepairOutputFile(again, reread) == OutputReadOutcome::Read);
    FUZZ_CHECK(reread.status == answer.status && reread.message == answer.message && reread.mesh == answer.mesh);
    FUZZ_CHECK(reread.steps.size() == answer.steps.size());
    for (std::size_t i = 0; i < answer.steps.size(); ++i) {
        FUZZ_CHECK(reread.steps[i].kind == answer.steps[i].kind);
        FUZZ_CHECK(reread.steps[i].places == answer.steps[i].places);
        FUZZ_CHECK(reread.steps[i].holesLeftOpen == answer.steps[i].holesLeftOpen);
    }
    // Only a null message (written empty) and a mesh flag above 1 change bytes, not sizes.
    FUZZ_CHECK(FuzzWorkspace::contents(again).size() == static_cast<qsizetype>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkRepairAnswer(data, size);
    WorkerOutput output;
    const OutputReadOutcome outcome = readOutputFile(FuzzWorkspace::put("output.bin", data, size), output);
    FUZZ_CHECK(outcome != OutputReadOutcome::TooLarge && outcome != OutputReadOutcome::CannotOpen);
    if (outcome != OutputReadOutcome::Read)
        return 0;

    FUZZ_CHECK(output.status >= 0 && output.status <= highestBooleanErrorNumber);
    FUZZ_CHECK(!output.message.isNull());
    if (output.status == static_cast<std::int32_t>(MeshBooleanError::None)) {
        checkAcceptedMesh(output.mesh, resultFaceLimit);
    } else {
        FUZZ_CHECK(output.mesh.vertices.empty() && output.mesh.triangles.empty());
    }

    const QString again = FuzzWorkspace::path("again.bin");
    FUZZ_CHECK(writeOutputFile(again, asResult(output)) == WriteOutcome::Written);
    const QByteArray written = FuzzWorkspace::contents(again);
    const QByteArray original(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The original head: 12 bytes plus the text's byte count unless it is the null marker.
    const quint32 textBytes = (quint32(data[8]) << 24) | (quint32(data[9]) << 16) | (quint32(data[10]) << 8) | data[11];
    const qsizetype headSize = 12 + (textBytes == 0xFFFFFFFFu ? 0 : qsizetype(textBytes));
    const QByteArray head = canonicalHead(output);
    FUZZ_CHECK(written.startsWith(head));
    const QByteArray body = written.mid(head.size());
    if (output.status == static_cast<std::int32_t>(MeshBooleanError::None))
        FUZZ_CHECK(body == original.mid(headSize));
    else
        FUZZ_CHECK(body.isEmpty());
    if (head == original.left(headSize))
        FUZZ_CHECK(output.status != static_cast<std::int32_t>(MeshBooleanError::None) ? original.startsWith(written)
                                                                                      : original == written);

    WorkerOutput reread;
    FUZZ_CHECK(readOutputFile(again, reread) == OutputReadOutcome::Read);
    FUZZ_CHECK(reread.status == output.status);
    FUZZ_CHECK(reread.message == QString::fromStdString(output.message.toStdString()));
    FUZZ_CHECK(reread.mesh == output.mesh);
    return 0;
}
