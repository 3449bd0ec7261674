#pragma once
// The plain records of a repair: what a caller asks for (RepairOptions), what each step
// changed (RepairStep) and how a repair ended (RepairError), with the bounds on them.
// They hold numbers only, so the exchange with a worker carries them without the repair
// itself (repair/mesh_repair.h runs it).

#include <cstdint>
#include <vector>

namespace ZedirOruveved {

// The largest mesh a repair takes in the caller's process (a repair in a worker is bounded
// by the exchange's files as well).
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
    WorkerFailed = 5,  // the worker running the steps failed, was stopped or answered wrongly
};
inline constexpr std::int32_t highestRepairErrorNumber = 5;

} // namespace ZedirOruveved
