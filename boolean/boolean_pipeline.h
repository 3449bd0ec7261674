#pragma once
// The validated Boolean in the calling process: both operands are analysed, bounded and
// judged, MCUT computes the Boolean, and the produced mesh is analysed and judged with the
// same rules before it counts as a result. This is what McutMeshBooleanService runs when
// it is not isolated, and what the worker runs for its parent.

#include "boolean/boolean_operation.h"
#include "boolean/boolean_steps.h"
#include "boolean/mesh_boolean_result.h"
#include "geometry/print_mesh.h"

namespace ZedirOruveved::BooleanPipeline {

// Union of source and additive.
// - Returns None with the produced mesh, or the first refusal: the size limits, then the
//   source's verdict, the additive's verdict, the backend, the result's verdict.
// - Fills both operand analyses on every path, the result's once a mesh was produced.
// - Uses no process, no file and no configuration; `observer` (may be empty) is told of
//   each step as it begins.
MeshBooleanResult unite(const PrintMesh& source, const PrintMesh& additive, const BooleanStepObserver& observer = {});

// Difference source minus passage, with the same contract as unite.
MeshBooleanResult subtract(const PrintMesh& source, const PrintMesh& passage, const BooleanStepObserver& observer = {});

// Intersection of source and clip, with the same contract; operands that share no volume
// are refused as an empty result.
MeshBooleanResult intersect(const PrintMesh& source, const PrintMesh& clip, const BooleanStepObserver& observer = {});

// Any request, with the same contract; with acceptShells the operands and the result are
// judged by the multi-shell rule (shells/multi_shell_validation.h).
MeshBooleanResult run(const PrintMesh& source, const PrintMesh& operand, const BooleanRequest& request,
                      const BooleanStepObserver& observer = {});

} // namespace ZedirOruveved::BooleanPipeline
