#pragma once
// Two small measures of the public geometry interface. Neither has state, side effects
// or failures: an answer that cannot be given is a fixed value ((0, 0, 0) for a
// direction, positive infinity for a deviation).

#include "mesh_analysis.h"
#include "print_mesh.h"

#include <cstdint>
#include <vector>

namespace ZedirOruveved {

// Unit normal of a closed boundary loop (vertex indices in walking order, the last
// joined back to the first), turned to point from the centre of all mesh vertices
// towards the loop's centre; a loop level with that centre keeps its walking order's
// orientation (counter-clockwise seen from the tip).
// - Gives (0, 0, 0) for fewer than 3 entries, a mesh without vertices, an entry not
//   below the vertex count, or a loop whose Newell normal is shorter than 1e-9.
Point boundaryAttachmentDirection(const PrintMesh& mesh, const std::vector<std::uint32_t>& loop);

// Largest absolute difference of corresponding corner coordinates of two bounds.
// - Positive infinity when either side is not valid.
double maximumBoundsDeviation(const MeshBounds& a, const MeshBounds& b);

} // namespace ZedirOruveved
