#include "exchange/mesh_boolean_result.h"

#include <utility>

namespace ZedirOruveved {

// The move constructor is the move assignment. The assignment takes every part that owns
// memory out of the source first, which leaves the source as promised (moved-from
// standard containers are only "valid but unspecified"), then copies the rest through the
// defaulted copy. A field added to the record is therefore carried without being named
// here: at worst it is copied instead of moved, never lost.
MeshBooleanResult::MeshBooleanResult(MeshBooleanResult&& other) noexcept
{
    *this = std::move(other);
}

MeshBooleanResult& MeshBooleanResult::operator=(MeshBooleanResult&& other) noexcept
{
    if (this == &other)
        return *this;
    PrintMesh takenMesh = std::exchange(other.mesh, PrintMesh());
    std::string takenMessage = std::exchange(other.message, std::string());
    // Moving an analysis leaves its issue list empty and its plain fields as they were.
    MeshAnalysisResult takenSource = std::move(other.sourceAnalysis);
    MeshAnalysisResult takenOperand = std::move(other.operandAnalysis);
    MeshAnalysisResult takenResult = std::move(other.resultAnalysis);
    std::optional<ShellStructure> takenShells = std::exchange(other.resultShells, std::nullopt);
    std::optional<SolidJudgement> takenSourceJudgement = std::exchange(other.sourceJudgement, std::nullopt);
    std::optional<SolidJudgement> takenOperandJudgement = std::exchange(other.operandJudgement, std::nullopt);

    // Every sequence left in `other` is empty, so this copy allocates nothing.
    *this = static_cast<const MeshBooleanResult&>(other);
    mesh = std::move(takenMesh);
    message = std::move(takenMessage);
    sourceAnalysis = std::move(takenSource);
    operandAnalysis = std::move(takenOperand);
    resultAnalysis = std::move(takenResult);
    resultShells = std::move(takenShells);
    sourceJudgement = std::move(takenSourceJudgement);
    operandJudgement = std::move(takenOperandJudgement);
    return *this;
}

} // namespace ZedirOruveved
