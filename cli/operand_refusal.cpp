#include "operand_refusal.h"

#include "boolean/boolean_pipeline.h"
#include "exchange/worker_protocol.h"
#include "geometry/analyze_source.h"
#include "geometry/side_by_side.h"

namespace ZedirOruveved {

std::optional<MeshBooleanResult> judgeOperands(const PrintMesh& source, const PrintMesh& operand,
                                               BooleanOperationKind operation, bool acceptShells,
                                               const McutWorkerProtocol::WorkerLimits& limits)
{
    if (!McutWorkerProtocol::operandsFitExchange(source, operand, limits))
        return std::nullopt;
    MeshBooleanResult judged;
    const MeshAnalysisOptions options;
    // The two share nothing and run at the same time, each on one thread, as the
    // pipeline runs them.
    runSideBySide([&] { judged.sourceAnalysis = analyzeSource(source, options); },
                  [&] { judged.operandAnalysis = analyzeSource(operand, options); });
    if (!BooleanPipeline::judgeOperands(source, operand, operation, acceptShells, judged))
        return judged;
    judged.error = MeshBooleanError::None;
    return judged;
}

} // namespace ZedirOruveved
