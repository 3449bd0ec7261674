#pragma once
// The shell structure decided the slow, independent way (CGAL surface meshes, its
// point-in-solid test and its volume judgement over the whole mesh), for cross-checking
// describeShells on random solids.

#include "shells/shell_structure.h"

namespace ZedirOruveved::TestReference {

ShellStructure referenceShells(const PrintMesh& mesh, const MeshAnalysisResult& analysis);

} // namespace ZedirOruveved::TestReference
