#pragma once
// The analysis: the single measuring instrument of the system. It examines one triangle
// mesh in fixed phases (vertex scan, triangle scan, edges, components, vertex fans,
// self-intersection search) and describes its condition in a MeshAnalysisResult. It
// never rejects a mesh and never fails for bad geometry.

#include "mesh_analysis.h"
#include "print_mesh.h"

namespace ZedirOruveved {

// Analyses a mesh.
// - Any mesh, however broken, gets a complete result; only allocation failures escape.
//   A mesh of more than 2^30 triangles throws std::bad_alloc at once: its working tables
//   (32-bit triangle numbers) would not fit.
// - Working memory is proportional to the mesh: at the peak about 81 bytes per triangle
//   and 8 per vertex (the search's box join and the topology tables alive together).
// - From 20,000 triangles on, and without metrics, it works on two threads at a time as a
//   rule (threads of its own, ended before it returns).
// - Writes nothing but its result and, when options.metrics is set, additions to it.
// - Keeps no state between calls; safe on several threads with distinct metrics records.
MeshAnalysisResult analyzeSource(const PrintMesh& mesh, const MeshAnalysisOptions& options);

} // namespace ZedirOruveved
