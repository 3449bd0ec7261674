#pragma once
// The rule for solids of several shells, an opt-in beside the single-shell acceptance
// rules (geometry/mesh_validation.h), which stay as they are. A mesh is accepted as a
// solid of several shells when everything validateBooleanOperand checks passes except
// the component count, every shell is consistently oriented, no two shells touch or
// cross (shells that lie face on face are told apart from a self-intersection and named
// as touching), the total volume is positive, every shell's winding matches its depth (outward
// when outermost, inward as a cavity, and so on alternately), and CGAL's independent
// does_bound_a_volume agrees. Messages name the failing shell: "shell 2 of 3 is inside out".

#include "shell_structure.h"

#include "geometry/mesh_analysis.h"
#include "geometry/mesh_validation.h"
#include "geometry/print_mesh.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ZedirOruveved {

// What the multi-shell rule refused, with the shells it names (numbered from 1; 0 names
// none): an inconsistent or inside-out shell in `first`, touching shells in both.
struct ShellFault {
    MeshValidationCode code = MeshValidationCode::Accepted;
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    friend bool operator==(const ShellFault&, const ShellFault&) = default;
};

// The fault of a mesh that the single-shell rules refuse for its count of shells, or for
// shells lying face on face (ShellStructure::touchingFaceToFace); Accepted with no shell
// for a solid of several shells, and for a mesh the single-shell rules refuse otherwise or
// accept (the fault then names no shell).
// - Needs the structure that describeShells gave for the same mesh and analysis.
ShellFault findShellFault(const MeshAnalysisResult& analysis, const ShellStructure& shells);

// Judges a mesh whose shells have been described.
// - A mesh of one shell gets exactly the verdict of validateBooleanOperand.
// - Needs the structure that describeShells gave for the same mesh and analysis.
MeshValidationResult validateMultiShellSolid(const MeshAnalysisResult& analysis, const ShellStructure& shells);

// A verdict, with the shells it was judged by when they were described.
struct SolidJudgement {
    MeshValidationResult verdict;
    std::optional<ShellStructure> shells;
    ShellFault fault; // the shells a multi-shell verdict names

    friend bool operator==(const SolidJudgement&, const SolidJudgement&) = default;
};

// The verdict of validateBooleanOperand, or with acceptShells that of the multi-shell
// rule; the shells are described only when the single-shell rules stop at the count, or
// at self-intersections in a mesh of several shells (which may be shells face on face).
SolidJudgement judgeSolid(const PrintMesh& mesh, const MeshAnalysisResult& analysis, bool acceptShells);

// judgeSolid's verdict alone.
MeshValidationResult validateSolid(const PrintMesh& mesh, const MeshAnalysisResult& analysis, bool acceptShells);

// The code of a verdict message that the multi-shell rule writes itself, naming shells
// ("shell 2 of 3 is inside out", "shells 1 and 2 of 2 touch or cross", "shell 2 of 3
// orientation is inconsistent"); Accepted for any other text. The rule's messages that
// name no shell are meshValidationMessage's.
MeshValidationCode multiShellMessageCode(std::string_view message);

} // namespace ZedirOruveved
