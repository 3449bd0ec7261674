#pragma once
// Repair: turns a broken mesh into a solid that the acceptance rules take, and proves it
// by judging the result with the same rules a Boolean uses. The repair runs named steps,
// each only when the analysis finds its fault, in this order: weld vertices, remove
// degenerate faces (a repeated corner, or an area the analysis counts as none) and
// duplicate faces, split non-manifold vertices and edges while orienting faces
// consistently, stitch borders, fill holes, resolve self-intersections, drop small
// shells, orient shells outward (cavities inward), remove unused vertices. A mesh the rules accept comes back
// unchanged. Indices in a step's `places` point into the input mesh (vertices for welding, triangles for the face
// steps).

#include "exchange/repair_records.h"

#include "geometry/mesh_analysis.h"
#include "geometry/mesh_validation.h"
#include "geometry/print_mesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZedirOruveved {

struct RepairResult {
    RepairError error = RepairError::None;
    std::string message;
    MeshAnalysisResult inputAnalysis;     // of the input; initial when refused before looking
    MeshValidationResult inputValidation; // of the input, by the rules the options name
    PrintMesh mesh;                       // the repaired mesh; also on NotRepaired, for reports
    MeshAnalysisResult analysis;          // of `mesh`
    MeshValidationResult validation;      // of `mesh`, by the rules the options name
    std::vector<RepairStep> steps;        // in the order they ran
    bool changed = false;                 // false exactly when `mesh` is the input unchanged
};

// The success message for a mesh the rules accept as it stands.
inline constexpr const char* nothingToRepairMessage = "nothing to repair";
inline constexpr const char* repairedMessage = "mesh repaired";

// The name of a step for reports ("weld vertices"); empty outside the enumeration.
const char* repairStepName(RepairStepKind kind);
// One line on what a step changed ("merged 2880 vertices"), without the name.
std::string describeRepairStep(const RepairStep& step);

// Repairs a mesh and judges the result.
// - A mesh the rules accept comes back unchanged with nothingToRepairMessage and no step.
// - Non-finite coordinates, indices past the vertex count and an empty mesh are refused
//   (InputRefused); more than options.maximumTriangles triangles, or options out of
//   their ranges, are refused before any work (LimitExceeded).
// - A result the rules refuse is NotRepaired with the rule's message; `mesh`, `analysis`
//   and `steps` show how far the repair got.
// - Failures are values; only allocation failures escape.
RepairResult repairMesh(const PrintMesh& mesh, const RepairOptions& options);

// The three stages of repairMesh, for a caller that runs the steps in another process
// (a worker) and judges their mesh itself. repairMesh is prepareRepair, then
// runRepairSteps, then judgeRepair, each only while the one before returned true.
// - prepareRepair: the options, the size, the input's analysis and verdict into `result`;
//   true when steps must run, false when `result` is final (nothing to repair, refused).
// - runRepairSteps: the steps on a prepared result (its inputAnalysis names the faults):
//   fills `steps` and `mesh` (StepFailed: as far as it got); false when a bound stopped
//   it (LimitExceeded, no mesh), which is then final.
// - judgeRepair: analyses and judges `mesh`, sets `changed` and the final error and message.
// `mesh` and `options` are the same in all three calls.
bool prepareRepair(const PrintMesh& mesh, const RepairOptions& options, RepairResult& result);
bool runRepairSteps(const PrintMesh& mesh, const RepairOptions& options, RepairResult& result);
void judgeRepair(const PrintMesh& mesh, const RepairOptions& options, RepairResult& result);

} // namespace ZedirOruveved
