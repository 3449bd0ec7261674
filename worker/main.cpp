// The worker executable: one Boolean, or the steps of one repair, per run. The parent
// passes the workspace directory as the only argument; the worker contains itself, reads
// "input.bin", runs the validated Boolean (or the repair's steps) in this process, writes
// "output.bin" and tells through its exit code how far it got. It prints nothing: every
// text travels in "output.bin".
#include "bounded_geometry_worker.h"

#include "boolean/mesh_boolean_service.h"
#include "exchange/worker_exit_code.h"
#include "exchange/worker_protocol.h"
#include "geometry/invariant.h"
#include "repair/mesh_repair.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <exception>

using namespace ZedirOruveved;

namespace {

WorkerExitCode inputExitCode(McutWorkerProtocol::InputReadOutcome outcome)
{
    using McutWorkerProtocol::InputReadOutcome;
    switch (outcome) {
    case InputReadOutcome::Read:
        return WorkerExitCode::Written;
    case InputReadOutcome::TooLarge:
    case InputReadOutcome::CannotOpen:
        return WorkerExitCode::InputUnreadable;
    case InputReadOutcome::BadFormatNumber:
    case InputReadOutcome::BadOperationCode:
    case InputReadOutcome::BadFlags:
    case InputReadOutcome::BadLimits:
    case InputReadOutcome::BadRepairOptions:
    case InputReadOutcome::BadSource:
    case InputReadOutcome::BadOperand:
    case InputReadOutcome::TrailingBytes:
    case InputReadOutcome::TooManyTriangles:
        break;
    }
    return WorkerExitCode::InputMalformed;
}

// The worker's own service: in this process, with the bounds the worker runs under.
MeshBooleanResult runRequest(const McutWorkerProtocol::WorkerInput& input)
{
    McutServiceConfiguration configuration;
    configuration.deadlineMs = longestDeadlineMs;
    configuration.memoryLimitBytes = input.limits.memoryBytes;
    configuration.operandTriangleLimit = input.limits.operandTriangles;
    configuration.isolated = false;
    McutMeshBooleanService service(configuration);
    return service.run(input.source, input.operand, input.request);
}

WorkerExitCode writtenExitCode(McutWorkerProtocol::WriteOutcome outcome)
{
    switch (outcome) {
    case McutWorkerProtocol::WriteOutcome::Written:
        return WorkerExitCode::Written;
    case McutWorkerProtocol::WriteOutcome::CannotOpen:
        return WorkerExitCode::OutputUnopenable;
    case McutWorkerProtocol::WriteOutcome::CannotWrite:
        break;
    }
    return WorkerExitCode::OutputUnwritable;
}

// The steps of a repair; the parent has checked the options and the input's verdict and
// judges the repaired mesh itself, so the worker neither judges nor writes analyses.
WorkerExitCode runRepair(const McutWorkerProtocol::WorkerInput& input, const QString& outputPath)
{
    RepairResult result;
    if (prepareRepair(input.source, *input.repair, result))
        runRepairSteps(input.source, *input.repair, result);
    McutWorkerProtocol::RepairWorkerOutput output;
    output.status = static_cast<std::int32_t>(result.error);
    output.message = QString::fromStdString(result.message);
    output.mesh = std::move(result.mesh);
    output.steps = std::move(result.steps);
    // The parent's reader would refuse more, so nothing is written.
    if (!McutWorkerProtocol::repairOutputFitsExchange(output))
        return WorkerExitCode::ResultTooLarge;
    return writtenExitCode(McutWorkerProtocol::writeRepairOutputFile(outputPath, output));
}

// Everything between decoding the argument and writing "output.bin"; a standard
// exception escaping from here (an allocation refused under the cap) is code 8.
WorkerExitCode runExchange(const char* workspaceArgument)
{
    const QDir workspace(QString::fromLocal8Bit(workspaceArgument));

    McutWorkerProtocol::WorkerInput input;
    const auto read = McutWorkerProtocol::readInputFile(McutWorkerProtocol::inputFilePath(workspace), input);
    if (read != McutWorkerProtocol::InputReadOutcome::Read)
        return inputExitCode(read);
    if (input.repair)
        return runRepair(input, McutWorkerProtocol::outputFilePath(workspace));

    const MeshBooleanResult result = runRequest(input);

    // The parent's reader would refuse a larger mesh, so it is not written at all,
    // whatever the outcome of the Boolean.
    if (!McutWorkerProtocol::resultFitsExchange(result.mesh, input.limits))
        return WorkerExitCode::ResultTooLarge;

    const QString outputPath = McutWorkerProtocol::outputFilePath(workspace);
    const McutWorkerProtocol::WriteOutcome written = McutWorkerProtocol::writeOutputFile(outputPath, result);
    if (written == McutWorkerProtocol::WriteOutcome::Written) {
        // The file holds exactly the fields of the result, and the parent's size bound
        // admits it (the mesh fits, and the messages are short fixed texts).
        MORVANE_INVARIANT(static_cast<std::uint64_t>(QFileInfo(outputPath).size()) ==
                          McutWorkerProtocol::outputFileBytes(result));
        MORVANE_INVARIANT(McutWorkerProtocol::outputFileBytes(result) <=
                          static_cast<std::uint64_t>(input.limits.fileBytes()));
    }
    return writtenExitCode(written);
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    if (argc != 2)
        return static_cast<int>(WorkerExitCode::Refused);
    // The cap the parent asked for (512 MiB unless it raised the limits), from the few
    // bytes of the input's head, before any operand is read.
    const QDir workspace(QString::fromLocal8Bit(argv[1]));
    const McutWorkerProtocol::WorkerLimits limits =
        McutWorkerProtocol::readInputLimits(McutWorkerProtocol::inputFilePath(workspace));
    if (!BoundedGeometryWorker::constrainChild(limits.memoryBytes))
        return static_cast<int>(WorkerExitCode::Refused);
    try {
        return static_cast<int>(runExchange(argv[1]));
    } catch (const std::exception&) {
        return static_cast<int>(WorkerExitCode::Exception);
    }
}
