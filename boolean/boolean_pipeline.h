#pragma once
// The validated Boolean in the calling process: both operands are analysed, bounded and
// judged, MCUT computes the Boolean, and the produced mesh is analysed and judged with the
// same rules before it counts as a result. This is what McutMeshBooleanService runs when
// it is not isolated, and what the worker runs for its parent.

#include "boolean/boolean_steps.h"
#include "boolean/operand_analyses.h"
#include "exchange/boolean_operation.h"
#include "exchange/mesh_boolean_result.h"
#include "geometry/print_mesh.h"

namespace ZedirOruveved::BooleanPipeline {

// The Boolean `request` names, of source (the first operand) and operand (the additive
// of a union, the passage of a difference, the clip of an intersection).
// - Returns None with the produced mesh, or the first refusal: the size limits, then the
//   source's verdict, the operand's verdict, the backend, the result's verdict.
// - Fills both operand analyses on every path, the result's once a mesh was produced.
// - With acceptShells the operands and the result are judged by the multi-shell rule
//   (shells/multi_shell_validation.h); an intersection of operands that share no volume
//   is refused as an empty result.
// - Uses no process, no file and no configuration; `observer` (may be empty) is told of
//   each step as it begins.
// - An analysis in `known` is taken as the operand's (copied into the result), not made
//   again; the verdicts and reports are those of the analysis it stands for.
MeshBooleanResult run(const PrintMesh& source, const PrintMesh& operand, const BooleanRequest& request,
                      const BooleanStepObserver& observer = {}, const OperandAnalyses& known = {});

// Judges both operands from the analyses already in `result` and records each judgement
// made, the source's first. The first refused one sets the refusal the Boolean gives
// (SourceInvalid or OperandInvalid, its verdict after the operand's prefix) and returns
// false; with both accepted, `result` keeps its error and message.
bool judgeOperands(const PrintMesh& source, const PrintMesh& operand, BooleanOperationKind operation, bool acceptShells,
                   MeshBooleanResult& result);

} // namespace ZedirOruveved::BooleanPipeline
