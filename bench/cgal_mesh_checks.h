#pragma once
// The closest equivalent of our analysis that CGAL offers, for comparison in the
// benchmarks: a Surface_mesh built from the same arrays, then closedness, outward
// orientation, connected components, volume, degenerate faces, non-manifold vertices
// and the self-intersection test, single-threaded.

#include "geometry/print_mesh.h"

#include <cstdint>

namespace ZedirOruveved::CgalMeshChecks {

struct Findings {
    bool closed = false;
    bool outward = false;
    std::uint64_t components = 0;
    double volume = 0.0;
    std::uint64_t degenerateFaces = 0;
    std::uint64_t nonManifoldVertices = 0;
    bool selfIntersecting = false;
};

// Needs a mesh that CGAL can hold as a surface mesh (valid indices, manifold edges).
Findings check(const PrintMesh& mesh);

} // namespace ZedirOruveved::CgalMeshChecks
