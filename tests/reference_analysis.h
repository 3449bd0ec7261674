#pragma once
// A slow, literal rendering of the analysis rules for cross-checking the fast one on
// random meshes: ordered maps for the face and edge tables, a breadth-first component
// walk, a per-vertex fan walk over ordered sets, the plain sorted sweep over every pair
// and the pair test written out without shortcuts. It shares only the box overlap test
// and the 2-D coplanar test with the real analysis. Finite coordinates only (the sweep
// order of NaN boxes is not defined).

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"

namespace ZedirOruveved::TestReference {

MeshAnalysisResult referenceAnalysis(const PrintMesh& mesh, const MeshAnalysisOptions& options);

} // namespace ZedirOruveved::TestReference
