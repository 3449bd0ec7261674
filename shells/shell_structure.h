#pragma once
// The shells of a mesh and how they nest. A shell is one edge-connected component of the
// triangles; shells are numbered from 1 in the order of their first triangle. A shell
// that no other shell encloses is outermost (depth 0); a shell directly inside it is a
// cavity (depth 1), a shell inside that cavity is at depth 2, and so on. A solid of
// several shells winds its shells outward at even depth and inward at odd depth.
// Nesting and touching are decided with exact predicates, never with a tolerance.

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"

#include <cstdint>
#include <vector>

namespace ZedirOruveved {

struct MeshShell {
    std::uint64_t triangleCount = 0;
    std::uint32_t firstTriangle = 0;   // the shell's earliest triangle
    double signedVolume = 0.0;         // positive when wound outward
    bool orientationConsistent = true; // no edge of the shell traversed twice the same way
    std::uint32_t depth = 0;           // how many shells enclose it
    std::uint32_t parent = 0;          // number (from 1) of the shell directly around it; 0 when outermost

    friend bool operator==(const MeshShell&, const MeshShell&) = default;
};

struct ShellStructure {
    std::vector<MeshShell> shells;              // in shell order
    std::vector<std::uint32_t> shellOfTriangle; // zero-based shell index of each triangle
    // Nesting, touching and the second opinion need a mesh fit for them (see
    // describeShells); for any other mesh they are left undecided. Touching shells have
    // no nesting: their depth and parent stay 0.
    bool nestingDecided = false;
    // The first pair of shells (numbers from 1, smaller first) whose triangles touch or
    // cross; 0 and 0 when none do.
    std::uint32_t touchingFirst = 0;
    std::uint32_t touchingSecond = 0;
    // A second judgement of the windings: each shell's winding decided exactly at its
    // topmost vertex (not from its volume, a sum of rounded terms), then held to the
    // nesting: outermost shells all alike, flipping at every level. A solid wound wholly
    // inward counts as a volume too.
    bool boundsVolume = false;
    // Shells lying face on face: every self-intersection the analysis found is a pair of
    // coplanar triangles of two different shells facing opposite ways, so the solids touch
    // there without crossing. Such a mesh is not fit for nesting, but its touching is
    // decided (nestingDecided, touchingFirst and touchingSecond), so the shell rule can
    // name the shells instead of a self-intersection.
    bool touchingFaceToFace = false;

    friend bool operator==(const ShellStructure&, const ShellStructure&) = default;
};

// Splits the mesh into shells with their volumes and orientation and, when the analysis
// shows the mesh fit for it, decides how the shells nest and whether any two touch; a mesh
// fit but for self-intersections is looked at for shells lying face on face.
// Touching is looked for only between triangles of different shells whose boxes overlap;
// nesting takes one ray per shell; the cost stays below the analysis of the same mesh.
// - Fit means finite, valid indices, no degenerate or duplicate face, closed, manifold and
//   free of self-intersections.
// - Needs the analysis of this very mesh.
// - Shells touching at a shared vertex or edge are refused by the analysis already
//   (non-manifold); this finds shells touching at coincident but distinct vertices,
//   along an edge or inside a face.
ShellStructure describeShells(const PrintMesh& mesh, const MeshAnalysisResult& analysis);

// The zero-based triangles of the shells numbered `first` and `second` (from 1; 0 names
// none), in ascending order.
std::vector<std::uint32_t> trianglesOfShells(const ShellStructure& structure, std::uint32_t first,
                                             std::uint32_t second = 0);

} // namespace ZedirOruveved
