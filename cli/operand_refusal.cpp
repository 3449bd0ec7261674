#include "operand_refusal.h"

#include "boolean/boolean_messages.h"
#include "boolean/worker_protocol.h"
#include "geometry/analyze_source.h"
#include "shells/multi_shell_validation.h"

#include <string>
#include <string_view>

namespace ZedirOruveved {
namespace {

// The place the Boolean names a refused second operand by.
std::string_view operandPrefix(BooleanOperationKind operation)
{
    switch (operation) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return BooleanMessages::passagePrefix;
    case BooleanOperationKind::Intersection:
        return BooleanMessages::clipPrefix;
    }
    return BooleanMessages::additivePrefix;
}

} // namespace

std::optional<MeshBooleanResult> judgeOperands(const PrintMesh& source, const PrintMesh& operand,
                                               BooleanOperationKind operation, bool acceptShells,
                                               const McutWorkerProtocol::WorkerLimits& limits)
{
    if (!McutWorkerProtocol::operandsFitExchange(source, operand, limits))
        return std::nullopt;
    MeshBooleanResult judged;
    const MeshAnalysisOptions options;
    judged.sourceAnalysis = analyzeSource(source, options);
    judged.operandAnalysis = analyzeSource(operand, options);
    judged.sourceJudgement = judgeSolid(source, judged.sourceAnalysis, acceptShells);
    if (const MeshValidationResult& verdict = judged.sourceJudgement->verdict;
        verdict.code != MeshValidationCode::Accepted) {
        judged.error = MeshBooleanError::SourceInvalid;
        judged.message = std::string(BooleanMessages::sourcePrefix) + verdict.message;
        return judged;
    }
    judged.operandJudgement = judgeSolid(operand, judged.operandAnalysis, acceptShells);
    if (const MeshValidationResult& verdict = judged.operandJudgement->verdict;
        verdict.code != MeshValidationCode::Accepted) {
        judged.error = MeshBooleanError::OperandInvalid;
        judged.message = std::string(operandPrefix(operation)) + verdict.message;
        return judged;
    }
    judged.error = MeshBooleanError::None;
    return judged;
}

} // namespace ZedirOruveved
