/*
 * Runs one repair of a refused Boolean operand, either in the worker or in this process. The
 * repaired mesh is moved into the caller's mesh only when the repair reports no error.
 */
#include "operand_repair.h"

#include "repair/isolated_repair.h"

#include <utility>

namespace ZedirOruveved {

std::optional<OperandRepair> repairRefusedOperand(PrintMesh& mesh, const OperandRepairSettings& settings)
{
    RepairOptions options;
    options.acceptShells = settings.acceptShells;
    OperandRepair done;
    if (settings.isolated) {
        IsolatedRepairSettings isolated;
        isolated.workerProgram = settings.workerProgram;
        isolated.deadlineMs = settings.deadlineMs;
        isolated.cancelled = settings.cancelled;
        IsolatedRepairResult result = repairMeshIsolated(mesh, options, isolated);
        done.repair = std::move(result.repair);
        done.workerExit = result.workerExit;
    } else {
        done.repair = repairMesh(mesh, options);
    }
    // The repair's own first look found the mesh accepted: nothing to say.
    if (done.repair.error == RepairError::None && !done.repair.changed)
        return std::nullopt;
    // On failure `mesh` keeps what was read, so the caller still holds the original, and the
    // returned repair says why it failed.
    if (done.repair.error == RepairError::None)
        mesh = std::move(done.repair.mesh);
    return done;
}

} // namespace ZedirOruveved
