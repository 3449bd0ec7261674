#pragma once
// Splitting an exact Boolean result into fragments: one per connected component, each
// with its own vertex numbering, rounded to the nearest doubles.

#include "exact_mesh.h"
#include "fragment.h"

#include <array>
#include <vector>

namespace ZedirOruveved::Engine {

// Splits a result mesh and rounds its exact points.
// - Each fragment is in canonical order (putInCanonicalOrder).
// - Fragments are ordered by their lexicographically smallest rounded vertex, ties by
//   their coordinates and then their triangles, so the order depends on nothing but the
//   geometry.
// - Each fragment has gone through removeRoundingSlivers first.
// - Adds a face property to `result` while it works and removes it again.
std::vector<Fragment> extractFragments(RoundedMesh& result, const ExactPointMap& exact);

// The nearest doubles to an exact point, ties to even.
std::array<double, 3> nearestPoint(const ExactKernel::Point_3& point);

// Puts fragments made of rounded points in their final form: each in canonical order,
// cleaned of rounding slivers, and all of them in the order extractFragments gives.
std::vector<Fragment> finishFragments(std::vector<Fragment> fragments);

} // namespace ZedirOruveved::Engine
