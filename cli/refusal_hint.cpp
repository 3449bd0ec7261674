#include "refusal_hint.h"

#include "worker_failure.h"

#include "boolean/boolean_messages.h"
#include "boolean/boolean_sequence.h"
#include "boolean/mesh_boolean_service.h"
#include "exchange/worker_protocol.h"
#include "geometry/mesh_validation.h"
#include "mesh_files/length_unit.h"

#include <cmath>
#include <optional>
#include <string_view>

namespace ZedirOruveved {
namespace {

// Two volumes agree to this part of their size: rounding in the backend and the analysis
// stays far below it, a shared volume far above.
constexpr double volumeAgreement = 1e-6;

bool boxesApart(const MeshBounds& a, const MeshBounds& b)
{
    if (!a.valid || !b.valid)
        return false;
    return a.maximum.x < b.minimum.x || b.maximum.x < a.minimum.x || a.maximum.y < b.minimum.y ||
           b.maximum.y < a.minimum.y || a.maximum.z < b.minimum.z || b.maximum.z < a.minimum.z;
}

// The union's volume is that of both operands together, to a part in a million: they
// share no volume.
bool volumesAddUp(const BooleanReport& report)
{
    if (!report.resultAnalysed)
        return false;
    const double sum = report.sourceAnalysisShown.volume + report.operandAnalysisShown.volume;
    return sum > 0.0 && std::fabs(report.result.resultAnalysis.volume - sum) <= volumeAgreement * sum;
}

QString touchingHint()
{
    return QStringLiteral("where solids touch along an edge or at a corner without overlapping, the result is not "
                          "a manifold: move one so that they overlap or stay apart");
}

// Whether the single-shell rules refused this analysis for its count of shells alone.
bool refusedForShells(const MeshAnalysisResult& analysis)
{
    return validateBooleanOperand(analysis).code == MeshValidationCode::ComponentCount;
}

// The advice for a result of several shells, with --shells offered where it was not given.
QString severalShells(const BooleanReport& report, const QString& text)
{
    return report.acceptShells ? text : text + QStringLiteral("; or ") + shellsHint();
}

// What lets a job through that the worker's limits stop: first the worker's own option
// that raises the limit in the way (`raise`, empty when none is left), then --in-process,
// `reason` saying what that changes. The one place that offers ways past the worker's
// limits.
QString largerJobHint(const QString& raise, const QString& reason)
{
    const QString inProcess = QStringLiteral("--in-process: ") + reason;
    return raise.isEmpty() ? inProcess : raise + QStringLiteral(", or ") + inProcess;
}

// --max-triangles with a count that takes `triangles`, while the ceiling allows one.
QString raiseTriangles(const McutWorkerProtocol::WorkerLimits& limits, std::uint64_t triangles)
{
    if (limits.operandTriangles >= workerTriangleCeiling || triangles > workerTriangleCeiling)
        return {};
    return QStringLiteral("--max-triangles %1 (at most %2)")
        .arg(std::max(triangles, limits.operandTriangles + 1))
        .arg(workerTriangleCeiling);
}

QString workerFailureHint(WorkerFailureKind kind, const McutWorkerProtocol::WorkerLimits& limits)
{
    switch (kind) {
    case WorkerFailureKind::ResultTooLarge:
        // A result may hold twice the operand limit: twice the limit again takes one twice as large.
        return largerJobHint(raiseTriangles(limits, std::min(2 * limits.operandTriangles, workerTriangleCeiling)),
                             QStringLiteral("a Boolean in this process may return a larger result"));
    case WorkerFailureKind::Exception:
        return largerJobHint(limits.memoryBytes < workerMemoryCeilingBytes
                                 ? QStringLiteral("a larger --memory (now %1 MiB, at most %2)")
                                       .arg(limits.memoryBytes >> 20)
                                       .arg(workerMemoryCeilingBytes >> 20)
                                 : QString(),
                             QStringLiteral("a Boolean in this process is not held to the worker's memory cap"));
    case WorkerFailureKind::InputUnreadable:
    case WorkerFailureKind::OutputUnopenable:
    case WorkerFailureKind::OutputUnwritable:
        return QStringLiteral("TMPDIR names the folder of the worker's files: point it at one with room that you may "
                              "write to");
    case WorkerFailureKind::Refused:
    case WorkerFailureKind::InputMalformed:
    case WorkerFailureKind::Crashed:
    case WorkerFailureKind::Unknown:
        break;
    }
    return {};
}

// A solid refused by the rule for several shells for how its shells sit: the hint says
// what to change.
QString shellFaultHint(const std::optional<MeshValidationResult>& verdict)
{
    if (!verdict)
        return {};
    switch (verdict->code) {
    case MeshValidationCode::ShellInsideOut:
        return QStringLiteral("reverse the faces of that shell: an outermost shell is wound outward, a cavity inside "
                              "it inward, a shell inside the cavity outward again");
    case MeshValidationCode::ShellsTouching:
        return QStringLiteral("move those shells apart so that they neither touch nor cross, or unite them first");
    case MeshValidationCode::ShellNestingUnconfirmed:
        return QStringLiteral("check each shell's winding against its nesting: the independent check does not "
                              "confirm it");
    default:
        return {};
    }
}

QString markHint(const QString& path)
{
    return QStringLiteral("mesh-boolean analyze %1 --mark marked.ply shows the faces at fault").arg(path);
}

// A 3MF operand refused for holding several solids, apart or overlapping one another
// (then they cross: self-intersections), often just holds several build items.
QString buildItemsHint(const InputFileReport& input, const MeshAnalysisResult& analysis)
{
    const MeshValidationCode code = validateBooleanOperand(analysis).code;
    if (input.buildItems < 2 || input.item != 0 || analysis.components < 2 ||
        (code != MeshValidationCode::ComponentCount && code != MeshValidationCode::SelfIntersecting))
        return {};
    return QStringLiteral("%1 holds %2 build items and an operand is one solid: --items makes each item an operand "
                          "of its own (a union merges them), or keep one item per file")
        .arg(input.path)
        .arg(input.buildItems);
}

// The advice for an operand the rules refused: --repair first where a repair mends what
// was refused and none was tried, then what shows or changes the fault.
QString refusedOperandHint(const BooleanReport& report, const InputFileReport& input,
                           const MeshAnalysisResult& analysis, const std::optional<MeshValidationResult>& verdict)
{
    if (QString items = buildItemsHint(input, analysis); !items.isEmpty())
        return items;
    if (!report.acceptShells && refusedForShells(analysis))
        return shellsHint();
    const MeshValidationCode code = verdict ? verdict->code : validateBooleanOperand(analysis).code;
    const bool offerRepair = report.repairs.empty() && repairHelps(code);
    if (QString shells = shellFaultHint(verdict); !shells.isEmpty())
        return offerRepair ? shells + QStringLiteral("; --repair does so before the Boolean") : shells;
    if (offerRepair)
        return QStringLiteral("--repair mends the operand before the Boolean (welds, removes bad faces, fills holes, "
                              "orients, resolves overlaps); ") +
               markHint(input.path);
    return markHint(input.path);
}

// The plain words for a Boolean that leaves nothing.
QString nothingLeftText(BooleanOperationKind operation)
{
    switch (operation) {
    case BooleanOperationKind::Difference:
        return QStringLiteral("nothing is left: the passage covers the whole source");
    case BooleanOperationKind::Intersection: // its message says why
    case BooleanOperationKind::Union:
        break;
    }
    return QStringLiteral("nothing is left");
}

QString resultHint(const BooleanReport& report, MeshValidationCode code)
{
    switch (code) {
    case MeshValidationCode::ComponentCount:
        if (report.operation != BooleanOperationKind::Union)
            return severalShells(report,
                                 QStringLiteral("the %1 leaves several shells (a hollow inside, or pieces cut apart); "
                                                "Booleans here must leave one shell")
                                     .arg(QLatin1String(booleanOperationName(report.operation))));
        if (boxesApart(report.sourceAnalysisShown.bounds, report.operandAnalysisShown.bounds))
            return severalShells(
                report, QStringLiteral("the operands do not touch (their boxes are apart), so the union "
                                       "is two shells; Booleans here must leave one shell: move them to overlap"));
        if (volumesAddUp(report))
            return severalShells(report,
                                 QStringLiteral("the operands do not touch (the result's volume is the sum of theirs), "
                                                "so the union is several shells; Booleans here must leave one shell: "
                                                "move them to overlap"));
        return severalShells(report,
                             QStringLiteral("the union leaves several shells; Booleans here must leave one shell"));
    case MeshValidationCode::NonManifoldEdges:
    case MeshValidationCode::NonManifoldVertices:
        return touchingHint();
    default:
        return {};
    }
}

} // namespace

QString shellsHint()
{
    return QStringLiteral(
        "--shells accepts solids of several shells (hollowed, cut apart, or parts that do not touch)");
}

BooleanMessages::RejectedMesh refusedMesh(const MeshBooleanResult& result)
{
    return BooleanMessages::meshRejection(BooleanSequence::stepMessage(result.message)).mesh;
}

bool repairHelps(MeshValidationCode code)
{
    using Code = MeshValidationCode;
    for (const Code unhelped : {Code::Accepted, Code::AnalysisLimitExceeded, Code::Empty, Code::NonFiniteVertices,
                                Code::InvalidIndices, Code::ComponentCount, Code::ShellsTouching}) {
        if (code == unhelped)
            return false;
    }
    return true;
}

std::optional<QString> nothingLeft(const BooleanReport& report)
{
    namespace Messages = BooleanMessages;
    const MeshBooleanResult& result = report.result;
    const std::string_view message = BooleanSequence::stepMessage(result.message);
    switch (result.error) {
    case MeshBooleanError::BackendFailed:
        // Both operands were accepted: a difference of which the backend makes no fragment
        // at all leaves nothing.
        if (message == Messages::noFragments && report.operation == BooleanOperationKind::Difference)
            return nothingLeftText(report.operation);
        return std::nullopt;
    case MeshBooleanError::ResultRejected: {
        if (message == Messages::emptyIntersection)
            return nothingLeftText(report.operation);
        const Messages::MeshRejection rejection = Messages::meshRejection(message);
        if ((rejection.mesh == Messages::RejectedMesh::Result ||
             rejection.mesh == Messages::RejectedMesh::ParentResult) &&
            rejection.code == MeshValidationCode::Empty)
            return nothingLeftText(report.operation);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString refusalHint(const BooleanReport& report)
{
    namespace Messages = BooleanMessages;
    const MeshBooleanResult& result = report.result;
    // A Boolean of many names the step before the message of the Boolean of two that refused.
    const std::string_view message = BooleanSequence::stepMessage(result.message);
    switch (result.error) {
    case MeshBooleanError::SourceInvalid:
        return refusedOperandHint(report, report.source, report.sourceAnalysisShown, report.sourceVerdictShown);
    case MeshBooleanError::OperandInvalid:
        return refusedOperandHint(report, report.operand, report.operandAnalysisShown, report.operandVerdictShown);
    case MeshBooleanError::ResourceLimit:
        if (Messages::isWorkerInputTooLarge(message)) {
            const std::uint64_t triangles =
                report.sourceAnalysisShown.triangleCount + report.operandAnalysisShown.triangleCount;
            return largerJobHint(raiseTriangles(report.limits, triangles),
                                 QStringLiteral("the worker takes at most %1 triangles and %2 vertices together")
                                     .arg(report.limits.operandTriangles)
                                     .arg(report.limits.operandVertices()));
        }
        if (message == Messages::workerDeadlineExceeded)
            return QStringLiteral("a longer --deadline (at most %1 ms), or --in-process").arg(longestDeadlineMs);
        return {};
    case MeshBooleanError::BackendFailed:
        if (const std::optional<WorkerFailureCause> cause = workerFailureCause(result, report.limits))
            return workerFailureHint(cause->kind, report.limits);
        if (message.starts_with(Messages::workerUnavailablePrefix))
            return QStringLiteral("--worker PATH to name the worker executable, or --in-process");
        // Both operands were accepted, so the backend refused the result it would make.
        if (Messages::backendRefusedOperation(message))
            return touchingHint();
        return {};
    case MeshBooleanError::ResultRejected: {
        const Messages::MeshRejection rejection = Messages::meshRejection(message);
        if (rejection.mesh == Messages::RejectedMesh::Result || rejection.mesh == Messages::RejectedMesh::ParentResult)
            return resultHint(report, rejection.code);
        return {};
    }
    case MeshBooleanError::None:
        return {};
    }
    return {};
}

} // namespace ZedirOruveved
