#pragma once
// Laying the halves of a plane cut on the plate: each half is turned so that its cut face
// lies on z = 0 facing down, and the halves are moved to stand apart. The cut face of the
// upper half faces against the plane's normal, that of the lower half along it; a turn
// takes that direction to -z. For an axis plane the turn is a quarter or half turn that
// only exchanges and negates coordinates, so it is exact; for any other plane it is a
// rotation, rounded. Turns never mirror, so windings and volumes keep their sign.

#include "boolean/cut_plane.h"
#include "boolean/plane_cut.h"

#include "geometry/print_mesh.h"

namespace ZedirOruveved {

// Turns `half`, a half of a cut by `plane`, so that its cut face faces down, and moves it
// so that its lowest vertex lies on z = 0 and the centre of its footprint (its box seen
// from above) where the centre of its box was.
// - Needs a plane without problem (cutPlaneProblem); a mesh without vertices stays empty.
void layFlat(PrintMesh& half, const CutPlane& plane, CutHalf which);

// Moves `second` along x so that its box begins a gap after the end of `first`'s box,
// with the centres of their boxes level in y: the gap is a tenth of the larger of the
// two footprints' extents, and at least 2 units.
// - Meshes without vertices are left as they are.
void standApart(const PrintMesh& first, PrintMesh& second);

} // namespace ZedirOruveved
