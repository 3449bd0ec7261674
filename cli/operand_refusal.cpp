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

std::optional<MeshBooleanResult> operandRefusal(const PrintMesh& source, const PrintMesh& operand,
                                                BooleanOperationKind operation, bool acceptShells,
                                                const McutWorkerProtocol::WorkerLimits& limits)
{
    if (!McutWorkerProtocol::operandsFitExchange(source, operand, limits))
        return std::nullopt;
    MeshBooleanResult refusal;
    const MeshAnalysisOptions options;
    refusal.sourceAnalysis = analyzeSource(source, options);
    refusal.operandAnalysis = analyzeSource(operand, options);
    const MeshValidationResult sourceVerdict = validateSolid(source, refusal.sourceAnalysis, acceptShells);
    if (sourceVerdict.code != MeshValidationCode::Accepted) {
        refusal.error = MeshBooleanError::SourceInvalid;
        refusal.message = std::string(BooleanMessages::sourcePrefix) + sourceVerdict.message;
        return refusal;
    }
    const MeshValidationResult operandVerdict = validateSolid(operand, refusal.operandAnalysis, acceptShells);
    if (operandVerdict.code != MeshValidationCode::Accepted) {
        refusal.error = MeshBooleanError::OperandInvalid;
        refusal.message = std::string(operandPrefix(operation)) + operandVerdict.message;
        return refusal;
    }
    return std::nullopt;
}

} // namespace ZedirOruveved
