#pragma once
// The mesh between repair steps: points and triangles as in a PrintMesh, and for each
// triangle the input triangle it came from, so that the steps before the surface is
// rebuilt can name input faces. Once the surface has been rebuilt (hole patches, refined
// intersections) `faceOrigin` is empty: faces no longer map back one to one.

#include "geometry/print_mesh.h"

#include <cstdint>
#include <vector>

namespace ZedirOruveved::RepairDetail {

struct RepairSoup {
    std::vector<Point> points;
    std::vector<Triangle> triangles;
    std::vector<std::uint32_t> faceOrigin;
};

} // namespace ZedirOruveved::RepairDetail
