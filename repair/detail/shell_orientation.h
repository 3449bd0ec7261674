#pragma once
// Orientation of whole shells: a single shell that encloses no positive volume is turned
// over; in a mesh of several shells each shell is wound to match its nesting (outermost
// outward, cavities inward, and so on), the nesting decided exactly by the shell
// structure. Shells that touch, or a mesh unfit for deciding the nesting, are left as
// they are for the verdict to name.

#include "repair/detail/repair_soup.h"
#include "repair/mesh_repair.h"

#include <optional>

namespace ZedirOruveved::RepairDetail {

// - Needs a closed, manifold, consistently wound surface without self-intersections.
// - Gives nothing when the shells need no look (one shell of positive volume).
std::optional<RepairStep> orientShells(RepairSoup& soup);

} // namespace ZedirOruveved::RepairDetail
