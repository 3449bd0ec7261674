// The validated Boolean in the calling process. A mesh judged to be wound inwards is
// reversed once and judged again. Union, difference and intersection differ only in the
// four values of BooleanOperation; a request that accepts several shells judges operands
// and result by the multi-shell rule instead of the single-shell rules.
#include "boolean/boolean_pipeline.h"

#include "boolean/boolean_messages.h"
#include "boolean/detail/boolean_profile.h"
#include "boolean/detail/mcut_dispatch.h"
#include "engine/mcut_api.h"
#include "geometry/analyze_source.h"
#include "geometry/mesh_validation.h"
#include "geometry/side_by_side.h"
#include "shells/multi_shell_validation.h"

#include <string>
#include <string_view>
#include <utility>

namespace ZedirOruveved {
namespace {

struct BooleanOperation {
    std::string_view operandPrefix; // put before the verdict on a rejected second operand
    std::uint32_t filterFlags;      // MCUT's fragment filter
    const char* operationName;      // named in the adapter's failure messages
    const char* successText;
};

// Fragments above the cut mesh, sealed from outside (544).
constexpr BooleanOperation unionOperation{
    BooleanMessages::additivePrefix,
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_OUTSIDE,
    BooleanMessages::unionOperation.data(), BooleanMessages::unionValidated.data()};
// Fragments above the cut mesh, sealed from inside (288).
constexpr BooleanOperation differenceOperation{
    BooleanMessages::passagePrefix,
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE,
    BooleanMessages::differenceOperation.data(), BooleanMessages::differenceValidated.data()};
// Fragments below the cut mesh, sealed from inside (320).
constexpr BooleanOperation intersectionOperation{
    BooleanMessages::clipPrefix,
    MC_DISPATCH_FILTER_FRAGMENT_LOCATION_BELOW | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE,
    BooleanMessages::intersectionOperation.data(), BooleanMessages::intersectionValidated.data()};

const BooleanOperation& operationOf(BooleanOperationKind kind)
{
    switch (kind) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return differenceOperation;
    case BooleanOperationKind::Intersection:
        return intersectionOperation;
    }
    return unionOperation;
}

MeshAnalysisResult analyse(const PrintMesh& mesh)
{
    MeshAnalysisOptions options;
    options.collectIssues = true;
    options.maximumIntersectionTests = defaultMaximumIntersectionTests;
    options.metrics = nullptr;
    options.disableBoxIndex = false;
    return analyzeSource(mesh, options);
}

void tell(const BooleanStepObserver& observer, BooleanStep step)
{
    if (observer)
        observer(step);
}

bool judgeBothOperands(const PrintMesh& source, const PrintMesh& operand, std::string_view operandPrefix,
                       bool acceptShells, MeshBooleanResult& result)
{
    result.sourceJudgement = judgeSolid(source, result.sourceAnalysis, acceptShells);
    if (const MeshValidationResult& verdict = result.sourceJudgement->verdict;
        verdict.code != MeshValidationCode::Accepted) {
        result.error = MeshBooleanError::SourceInvalid;
        result.message = std::string(BooleanMessages::sourcePrefix) + verdict.message;
        return false;
    }
    result.operandJudgement = judgeSolid(operand, result.operandAnalysis, acceptShells);
    if (const MeshValidationResult& verdict = result.operandJudgement->verdict;
        verdict.code != MeshValidationCode::Accepted) {
        result.error = MeshBooleanError::OperandInvalid;
        result.message = std::string(operandPrefix) + verdict.message;
        return false;
    }
    return true;
}

// Both analyses, whatever they find, so every way out reports both operands; one the
// caller handed on is taken as it is.
void analyseOperands(const PrintMesh& source, const PrintMesh& operand, const OperandAnalyses& known,
                     MeshBooleanResult& result)
{
    if (known.source != nullptr)
        result.sourceAnalysis = *known.source;
    if (known.operand != nullptr)
        result.operandAnalysis = *known.operand;
    if (known.source == nullptr && known.operand == nullptr) {
        // They share nothing and run at the same time, each on one thread.
        runSideBySide([&] { result.sourceAnalysis = analyse(source); },
                      [&] { result.operandAnalysis = analyse(operand); });
    } else if (known.source == nullptr) {
        result.sourceAnalysis = analyse(source);
    } else if (known.operand == nullptr) {
        result.operandAnalysis = analyse(operand);
    }
}

MeshBooleanResult validatedBoolean(const PrintMesh& source, const PrintMesh& operand, const BooleanOperation& operation,
                                   bool acceptShells, const BooleanStepObserver& observer, const OperandAnalyses& known)
{
    MeshBooleanResult result;
    tell(observer, BooleanStep::AnalysingOperands);
    analyseOperands(source, operand, known, result);

    // Size comes before validity: oversized operands report the limit even when invalid.
    const BooleanProfile profile;
    if (source.vertices.size() + operand.vertices.size() > profile.maxVertices ||
        source.triangles.size() + operand.triangles.size() > profile.maxTriangles) {
        result.error = MeshBooleanError::ResourceLimit;
        result.message = BooleanMessages::operandsExceedLimits;
        return result;
    }

    // The judgements go with the result, for a caller that reports on the operands.
    if (!judgeBothOperands(source, operand, operation.operandPrefix, acceptShells, result))
        return result;

    tell(observer, BooleanStep::Boolean);
    if (!detail::dispatchBoolean(source, operand, operation.filterFlags, operation.operationName, &result.mesh,
                                 &result.message)) {
        result.error = MeshBooleanError::BackendFailed;
        // Operands that share no volume have an empty intersection: an answer, but no solid.
        if (&operation == &intersectionOperation && result.message == BooleanMessages::noFragments) {
            result.error = MeshBooleanError::ResultRejected;
            result.message = BooleanMessages::emptyIntersection;
        }
        return result;
    }

    tell(observer, BooleanStep::AnalysingResult);
    result.resultAnalysis = analyse(result.mesh);
    SolidJudgement judgement = judgeSolid(result.mesh, result.resultAnalysis, acceptShells);
    if (judgement.verdict.code == MeshValidationCode::NonPositiveVolume) {
        // One repair only: a closed shell wound inwards is turned outwards; the second
        // verdict stands whatever it is.
        for (Triangle& triangle : result.mesh.triangles)
            std::swap(triangle[1], triangle[2]);
        result.resultAnalysis = analyse(result.mesh);
        judgement = judgeSolid(result.mesh, result.resultAnalysis, acceptShells);
    }
    const MeshValidationResult verdict = std::move(judgement.verdict);
    result.resultShells = std::move(judgement.shells);
    if (verdict.code != MeshValidationCode::Accepted) {
        result.error = MeshBooleanError::ResultRejected;
        result.message = std::string(BooleanMessages::resultPrefix) + verdict.message;
        return result;
    }

    result.error = MeshBooleanError::None;
    result.message = operation.successText;
    return result;
}

} // namespace

MeshBooleanResult BooleanPipeline::run(const PrintMesh& source, const PrintMesh& operand, const BooleanRequest& request,
                                       const BooleanStepObserver& observer, const OperandAnalyses& known)
{
    return validatedBoolean(source, operand, operationOf(request.operation), request.acceptShells, observer, known);
}

bool BooleanPipeline::judgeOperands(const PrintMesh& source, const PrintMesh& operand, BooleanOperationKind operation,
                                    bool acceptShells, MeshBooleanResult& result)
{
    return judgeBothOperands(source, operand, operationOf(operation).operandPrefix, acceptShells, result);
}

} // namespace ZedirOruveved
