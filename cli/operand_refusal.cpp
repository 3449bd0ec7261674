#include "operand_refusal.h"

#include "boolean/boolean_pipeline.h"
#include "exchange/worker_protocol.h"
#include "geometry/analyze_source.h"

namespace ZedirOruveved {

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
    if (!BooleanPipeline::judgeOperands(source, operand, operation, acceptShells, judged))
        return judged;
    judged.error = MeshBooleanError::None;
    return judged;
}

} // namespace ZedirOruveved
