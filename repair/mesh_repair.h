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

#include "geometry/mesh_analysis.h"
#include "geometry/mesh_validation.h"
#include "geometry/print_mesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZedirOruveved {

// The largest mesh a repair takes: the size limit of a Boolean's operands together.
inline constexpr std::uint64_t repairTriangleLimit = 4000000;
inline constexpr std::uint64_t repairVertexLimit = 3 * repairTriangleLimit;
// Holes up to this many edges are filled unless the caller says otherwise; larger ones
// are left open and reported. The ceiling bounds what a caller may ask for: filling is
// superlinear in the hole's size.
inline constexpr std::uint64_t defaultMaximumHoleEdges = 500;
inline constexpr std::uint64_t maximumHoleEdgesCeiling = 10000;

struct RepairOptions {
    // Vertices closer than this (in the mesh's unit) are welded as well as those with
    // identical coordinates; 0 welds identical coordinates only.
    double weldDistance = 0.0;
    // Holes with more edges are left open; 1 to maximumHoleEdgesCeiling.
    std::uint64_t maximumHoleEdges = defaultMaximumHoleEdges;
    // Shells enclosing less than this volume (cubic units), or with fewer faces than
    // dropFacesBelow, are dropped; 0 drops nothing.
    double dropVolumeBelow = 0.0;
    std::uint64_t dropFacesBelow = 0;
    // Judge the result by the rule for solids of several shells.
    bool acceptShells = false;
    // Larger inputs are refused before any work: at most repairTriangleLimit.
    std::uint64_t maximumTriangles = repairTriangleLimit;
};

enum class RepairStepKind : std::int32_t {
    WeldVertices = 0,
    RemoveDegenerateFaces = 1,
    RemoveDuplicateFaces = 2,
    OrientFaces = 3, // splits non-manifold vertices and edges and winds each shell consistently
    StitchBorders = 4,
    FillHoles = 5,
    ResolveSelfIntersections = 6,
    DropSmallShells = 7,
    OrientShells = 8,
    RemoveUnusedVertices = 9,
};

// What one step changed. Counts that do not apply to a step stay 0.
struct RepairStep {
    RepairStepKind kind = RepairStepKind::WeldVertices;
    std::uint64_t verticesMerged = 0;  // vertices that became another one
    std::uint64_t verticesAdded = 0;   // split off non-manifold places, inside hole patches
    std::uint64_t verticesRemoved = 0; // used by no face
    std::uint64_t facesRemoved = 0;
    std::uint64_t facesAdded = 0;
    std::uint64_t facesReversed = 0;
    std::uint64_t edgesStitched = 0;
    std::uint64_t holesFilled = 0;
    std::uint64_t shellsChanged = 0;          // shells reversed or dropped
    std::vector<std::uint64_t> holesLeftOpen; // edge count of each hole left open
    // Input vertices (WeldVertices: each merged vertex) or input triangles (the face
    // steps before the mesh is rebuilt: each removed or reversed face), ascending.
    std::vector<std::uint64_t> places;
};

enum class RepairError : std::int32_t {
    None = 0,          // repaired and accepted, or nothing to repair
    InputRefused = 1,  // the input cannot be repaired at all (non-finite, bad indices, empty)
    LimitExceeded = 2, // the input or an option is beyond the repair's bounds
    NotRepaired = 3,   // the steps ran but the result is not accepted
    StepFailed = 4,    // a step could not complete on this mesh
};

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

} // namespace ZedirOruveved
