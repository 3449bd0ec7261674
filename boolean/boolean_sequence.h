#pragma once
// A Boolean of many operands, carried out as its plan's Booleans of two (boolean_plan.h).
// Every step is a whole validated Boolean: its two operands analysed and judged, its
// result analysed and judged before a later step uses it, in the worker when the service
// is isolated (one worker per step, each within the deadline). The first refusal ends the
// sequence and is the answer, its message led by the step and the operands it held:
// "Boolean step 3 of 4 (operands 1-2 with operand 5): MCUT result: mesh is open".
// Two operands are one plain Boolean, with its own messages unchanged.

#include "boolean/boolean_plan.h"
#include "boolean/operand_analyses.h"
#include "exchange/boolean_operation.h"
#include "exchange/mesh_boolean_result.h"

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZedirOruveved {

// Told as each step of a Boolean of many operands begins: steps are counted from 1.
// - Must return quickly and must not call back into the service.
using BooleanSequenceObserver = std::function<void(std::size_t step, std::size_t steps)>;

// What a Boolean of many operands did, for a caller that reports on every operand.
struct BooleanSequenceTrace {
    BooleanPlan plan;           // empty when the call was refused before planning
    std::size_t stepsBegun = 0; // after a refusal, the refusing step (0: none began)
    // Each operand's analysis, taken from the first step that succeeded with it, or from
    // the refusing step when that step judged it in this process; an operand of no such
    // step keeps the initial state and `operandAnalysed` false.
    std::vector<MeshAnalysisResult> operandAnalyses;
    std::vector<bool> operandAnalysed;
    // The judgement made on that analysis when the step handed it on (in process: see
    // MeshBooleanResult::sourceJudgement), so that a report need not judge it again.
    std::vector<std::optional<SolidJudgement>> operandJudgements;
};

// One validated Boolean of two meshes, as the service computes it, with the analyses of
// its operands already made (an earlier step's result analysis).
using PairBoolean = std::function<MeshBooleanResult(const PrintMesh& first, const PrintMesh& second,
                                                    BooleanOperationKind operation, const OperandAnalyses& known)>;

namespace BooleanSequence {

// The Boolean of `operands` (the first is the source): their union, the source minus all
// the others, or their intersection, by `plan`'s steps computed with `pair`.
// - Refuses fewer than two operands (BackendFailed) and more than maximumBooleanOperands
//   (ResourceLimit) before any step.
// - A refused step's error stays its own, except that a refused operand names the call's
//   operand: SourceInvalid for the first, OperandInvalid for any other.
// - On success the message is successMessage, the mesh the last step's, and the analyses
//   the last step's; `trace` (may be null) is filled on every path.
// - A step's result analysis goes with its mesh to the step that takes it as an operand,
//   which analyses it no more.
MeshBooleanResult run(BooleanOperationKind operation, const std::vector<const PrintMesh*>& operands, bool acceptShells,
                      const PairBoolean& pair, const BooleanSequenceObserver& observer, BooleanSequenceTrace* trace);

// "MCUT Boolean union of 5 operands independently validated" (and difference, intersection).
std::string successMessage(BooleanOperationKind operation, std::size_t operands);

// The message of a plain Boolean inside one that names its step, or `message` itself.
std::string_view stepMessage(std::string_view message);

// "operand 5", "operands 1-3, 5": the operands of a slot, numbered from 1.
std::string operandList(const std::vector<std::size_t>& operands);

} // namespace BooleanSequence

// The messages of a refusal before any step.
inline constexpr std::string_view tooFewBooleanOperandsMessage = "A Boolean needs at least two operands";
inline constexpr std::string_view tooManyBooleanOperandsMessage =
    "A Boolean takes at most 1024 operands; no Boolean started.";

} // namespace ZedirOruveved
