#pragma once
// The repair steps that need a surface with neighbours (CGAL's halfedge mesh): stitching
// borders, filling holes with refined and faired patches, resolving self-intersections by
// autorefinement, dropping small shells.

#include "repair/detail/repair_soup.h"
#include "repair/mesh_repair.h"

#include <string>
#include <vector>

namespace ZedirOruveved::RepairDetail {

struct SurfaceFaults {
    bool open = false;
    bool selfIntersecting = false;
};

// Runs the steps the faults call for, appends them to `steps`, and leaves the result in
// `soup` (with `faceOrigin` emptied when faces were added or rebuilt).
// - Needs a manifold, consistently wound surface without degenerate faces.
// - Returns an empty text on success, otherwise the message of the step that could not
//   complete; `soup` then holds the mesh as it was before that step.
std::string repairSurface(RepairSoup& soup, const SurfaceFaults& faults, const RepairOptions& options,
                          std::vector<RepairStep>& steps);

} // namespace ZedirOruveved::RepairDetail
