#pragma once
// The rule for solids of several shells, an opt-in beside the single-shell acceptance
// rules (geometry/mesh_validation.h), which stay as they are. A mesh is accepted as a
// solid of several shells when everything validateBooleanOperand checks passes except
// the component count, every shell is consistently oriented, no two shells touch or
// cross, the total volume is positive, every shell's winding matches its depth (outward
// when outermost, inward as a cavity, and so on alternately), and CGAL's independent
// does_bound_a_volume agrees. Messages name the failing shell: "shell 2 of 3 is inside out".

#include "shell_structure.h"

#include "geometry/mesh_analysis.h"
#include "geometry/mesh_validation.h"
#include "geometry/print_mesh.h"

#include <string_view>

namespace ZedirOruveved {

// Judges a mesh whose shells have been described.
// - A mesh of one shell gets exactly the verdict of validateBooleanOperand.
// - Needs the structure that describeShells gave for the same mesh and analysis.
MeshValidationResult validateMultiShellSolid(const MeshAnalysisResult& analysis, const ShellStructure& shells);

// The verdict of validateBooleanOperand, or with acceptShells that of the multi-shell
// rule; the shells are described only when the single-shell rules stop at the count.
MeshValidationResult validateSolid(const PrintMesh& mesh, const MeshAnalysisResult& analysis, bool acceptShells);

// The code of a verdict message that the multi-shell rule writes itself, naming shells
// ("shell 2 of 3 is inside out", "shells 1 and 2 of 2 touch or cross", "shell 2 of 3
// orientation is inconsistent"); Accepted for any other text. The rule's messages that
// name no shell are meshValidationMessage's.
MeshValidationCode multiShellMessageCode(std::string_view message);

} // namespace ZedirOruveved
