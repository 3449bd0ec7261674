#pragma once
// Orientation of the faces as a list: splits every non-manifold vertex and edge by giving
// each manifold sector its own copy of the point, and winds each edge-connected piece
// consistently, reversing the smaller class of each piece (CGAL's soup orientation).

#include "repair/detail/repair_soup.h"
#include "repair/mesh_repair.h"

namespace ZedirOruveved::RepairDetail {

// - Needs faces without a repeated corner.
// - Afterwards the faces form a manifold, consistently wound surface (with borders).
RepairStep orientFaces(RepairSoup& soup);

// Whether the faces already form a manifold, consistently wound surface (borders allowed)
// that can be rebuilt with neighbours as it stands.
bool formsSurface(const RepairSoup& soup);

} // namespace ZedirOruveved::RepairDetail
