/*
 * Runs a planned Boolean of many operands one pair at a time and composes its messages. run plans
 * from the operands' finite bounds, then calls the caller's pair function for each step, giving it
 * earlier steps' meshes and result analyses, which it holds only until the one step that consumes
 * them. Along the way it fills a BooleanSequenceTrace with each operand's first analysis and
 * judgement. On a refusal it prefixes the message with the step marker and the operands involved,
 * which stepMessage strips off again.
 */
#include "boolean/boolean_sequence.h"

#include <optional>

namespace ZedirOruveved::BooleanSequence {
namespace {

// The same prefix is written by run and recognised by stepMessage, so the two must stay in step.
constexpr std::string_view stepMarker = "Boolean step ";

const char* joiningWord(BooleanOperationKind operation)
{
    return operation == BooleanOperationKind::Difference ? " minus " : " with ";
}

// The call's error for a step that refused the mesh in `slot`.
MeshBooleanError refusedSlotError(const BooleanPlan& plan, std::size_t slot)
{
    if (slot >= plan.operands)
        return MeshBooleanError::ResultRejected; // a judged result, refused as an operand: never expected
    // Only the call's first operand is the source; every other operand slot, including passages
    // and clips, maps to OperandInvalid.
    return slot == 0 ? MeshBooleanError::SourceInvalid : MeshBooleanError::OperandInvalid;
}

void recordOperandAnalysis(BooleanSequenceTrace& trace, std::size_t slot, const MeshAnalysisResult& analysis,
                           const std::optional<SolidJudgement>& judgement)
{
    // Later steps never overwrite an operand's record: the first one written is kept, and slots of
    // step results are not operands, so they are ignored.
    if (slot < trace.plan.operands && !trace.operandAnalysed[slot]) {
        trace.operandAnalyses[slot] = analysis;
        trace.operandAnalysed[slot] = true;
        trace.operandJudgements[slot] = judgement;
    }
}

// A refusing step's operands that it judged in this process: a judgement comes only with
// the analysis it was made on.
void recordJudgedOperands(BooleanSequenceTrace& trace, const BooleanPlanStep& step, const MeshBooleanResult& result)
{
    if (result.sourceJudgement)
        recordOperandAnalysis(trace, step.first, result.sourceAnalysis, result.sourceJudgement);
    if (result.operandJudgement)
        recordOperandAnalysis(trace, step.second, result.operandAnalysis, result.operandJudgement);
}

} // namespace

std::string successMessage(BooleanOperationKind operation, std::size_t operands)
{
    return std::string("MCUT Boolean ") + booleanOperationName(operation) + " of " + std::to_string(operands) +
           " operands independently validated";
}

std::string_view stepMessage(std::string_view message)
{
    // Text without the marker is returned as it is, so a message from a plain Boolean of two
    // passes through unchanged.
    if (message.substr(0, stepMarker.size()) != stepMarker)
        return message;
    const std::size_t end = message.find("): ");
    // The first "): " ends the prefix because operand lists hold no such text: "Boolean step 3 of
    // 4 (operands 1-2 with operand 5): MCUT result: mesh is open" gives "MCUT result: mesh is
    // open".
    return end == std::string_view::npos ? message : message.substr(end + 3);
}

std::string operandList(const std::vector<std::size_t>& operands)
{
    std::string text = operands.size() == 1 ? "operand " : "operands ";
    // Expects ascending indices; each run of consecutive ones is printed as first-last, numbered
    // from 1, so {0, 1, 2, 4} gives "operands 1-3, 5".
    for (std::size_t k = 0; k < operands.size();) {
        std::size_t last = k;
        while (last + 1 < operands.size() && operands[last + 1] == operands[last] + 1)
            ++last;
        if (k != 0)
            text += ", ";
        text += std::to_string(operands[k] + 1);
        if (last > k)
            text += "-" + std::to_string(operands[last] + 1);
        k = last + 1;
    }
    return text;
}

MeshBooleanResult run(BooleanOperationKind operation, const std::vector<const PrintMesh*>& operands, bool acceptShells,
                      const PairBoolean& pair, const BooleanSequenceObserver& observer, BooleanSequenceTrace* trace)
{
    BooleanSequenceTrace ownTrace;
    BooleanSequenceTrace& record = trace != nullptr ? *trace : ownTrace;
    // A caller's trace is cleared first, so nothing from an earlier call survives, even on the
    // early refusals below.
    record = BooleanSequenceTrace{};
    MeshBooleanResult refusal;
    if (operands.size() < 2) {
        // Only the message is set here; the error keeps the default of MeshBooleanResult.
        refusal.message = tooFewBooleanOperandsMessage;
        return refusal;
    }
    if (operands.size() > maximumBooleanOperands) {
        refusal.error = MeshBooleanError::ResourceLimit;
        refusal.message = tooManyBooleanOperandsMessage;
        return refusal;
    }
    std::vector<MeshBounds> boxes;
    boxes.reserve(operands.size());
    for (const PrintMesh* operand : operands)
        boxes.push_back(finiteBounds(*operand));
    record.plan = planBoolean(operation, boxes, acceptShells);
    record.operandAnalyses.resize(operands.size());
    record.operandAnalysed.assign(operands.size(), false);
    record.operandJudgements.resize(operands.size());
    const BooleanPlan& plan = record.plan;
    const std::size_t steps = plan.steps.size();

    // The results of earlier steps with their analyses, each released once a later step
    // has used it.
    std::vector<std::optional<PrintMesh>> results(steps);
    std::vector<std::optional<MeshAnalysisResult>> resultAnalyses(steps);
    // Only a slot whose result is still held may be read; every slot is used exactly once, after
    // the step that made it.
    const auto slotMesh = [&](std::size_t slot) -> const PrintMesh& {
        return slot < plan.operands ? *operands[slot] : *results[slot - plan.operands];
    };
    const auto slotAnalysis = [&](std::size_t slot) -> const MeshAnalysisResult* {
        // nullptr for an original operand tells pair to analyse it; an earlier step's result comes
        // with the analysis already made.
        return slot < plan.operands ? nullptr : &*resultAnalyses[slot - plan.operands];
    };
    MeshBooleanResult result;
    for (std::size_t k = 0; k < steps; ++k) {
        const BooleanPlanStep& step = plan.steps[k];
        // stepsBegun is set before the call, so after a refusal it names the refusing step.
        record.stepsBegun = k + 1;
        if (observer)
            observer(k + 1, steps);
        result = pair(slotMesh(step.first), slotMesh(step.second), step.operation,
                      OperandAnalyses{slotAnalysis(step.first), slotAnalysis(step.second)});
        // With one step the result goes out unprefixed, with its own error, message and analyses.
        if (steps == 1)
            break; // a plain Boolean of two says everything itself
        if (result.error != MeshBooleanError::None) {
            recordJudgedOperands(record, step, result);
            // Only an operand refusal is renamed; a slot that is a step result becomes
            // ResultRejected.
            if (result.error == MeshBooleanError::SourceInvalid)
                result.error = refusedSlotError(plan, step.first);
            else if (result.error == MeshBooleanError::OperandInvalid)
                result.error = refusedSlotError(plan, step.second);
            result.message = std::string(stepMarker) + std::to_string(k + 1) + " of " + std::to_string(steps) + " (" +
                             operandList(operandsOfSlot(plan, step.first)) + joiningWord(step.operation) +
                             operandList(operandsOfSlot(plan, step.second)) + "): " + result.message;
            return result;
        }
        recordOperandAnalysis(record, step.first, result.sourceAnalysis, result.sourceJudgement);
        recordOperandAnalysis(record, step.second, result.operandAnalysis, result.operandJudgement);
        // Each slot feeds exactly one step, so a result can be dropped as soon as it has been
        // used, keeping at most the open intermediate meshes in memory.
        for (const std::size_t used : {step.first, step.second}) {
            if (used >= plan.operands) {
                results[used - plan.operands].reset();
                resultAnalyses[used - plan.operands].reset();
            }
        }
        // The last step's mesh stays in result, which is what the call returns.
        if (k + 1 < steps) {
            results[k] = std::move(result.mesh);
            resultAnalyses[k] = std::move(result.resultAnalysis);
        }
    }
    if (steps == 1) {
        if (result.error == MeshBooleanError::None) {
            recordOperandAnalysis(record, 0, result.sourceAnalysis, result.sourceJudgement);
            recordOperandAnalysis(record, 1, result.operandAnalysis, result.operandJudgement);
        } else {
            recordJudgedOperands(record, plan.steps.front(), result);
        }
        return result;
    }
    // The last step's own message is replaced, while its mesh and analyses are kept.
    result.message = successMessage(operation, operands.size());
    return result;
}

} // namespace ZedirOruveved::BooleanSequence
