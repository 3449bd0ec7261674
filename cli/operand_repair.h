#pragma once
// --repair on a Boolean: an operand that the acceptance rules refuse is repaired before
// the Boolean, with its steps in the worker when the Boolean runs isolated, and the
// repaired mesh takes its place only when the repair reached an accepted mesh. An operand
// the rules accept is left exactly as it is.

#include "exchange/mesh_boolean_result.h"
#include "geometry/print_mesh.h"
#include "repair/mesh_repair.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ZedirOruveved {

// What --repair did to one operand.
struct OperandRepair {
    RepairResult repair;   // its mesh is moved into the operand when the repair succeeded
    WorkerExit workerExit; // an isolated repair whose worker failed by its exit: how it ended
};

struct OperandRepairSettings {
    bool isolated = true; // the steps run in the worker
    QString workerProgram;
    std::int32_t deadlineMs = 0;
    std::function<bool()> cancelled;
    bool acceptShells = false; // the rule the repaired mesh must meet, as the Boolean's
};

// Repairs `mesh` when the rules refuse it.
// - Nothing when the rules accept `mesh`, which is then unchanged.
// - Otherwise the repair; `mesh` becomes the repaired mesh exactly when the repair's
//   error is None, and stays as it was read when the repair failed.
std::optional<OperandRepair> repairRefusedOperand(PrintMesh& mesh, const OperandRepairSettings& settings);

} // namespace ZedirOruveved
