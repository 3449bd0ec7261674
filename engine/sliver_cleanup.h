#pragma once
// Slivers that rounding makes. Intersection points that lie within rounding distance of
// a vertex, an edge or one another round onto (or almost onto) it, and the exact
// triangles between them turn into needles and caps whose area is 5e-13 or below, the
// acceptance rules' bound for a degenerate triangle. Merging points that rounded to one,
// collapsing such a needle's short edge, or flipping such a cap's long edge moves the
// surface by no more than rounding already did.

#include "fragment.h"

namespace ZedirOruveved::Engine {

// The rounding reach, in units in the last place of a fragment's largest coordinate.
inline constexpr double roundingReachUnits = 32.0;

// True when the triangle's doubled area, squared, is at most 1e-24 (computed as the
// acceptance rules compute it).
bool isSliver(const Fragment& fragment, std::size_t triangle);

// Removes the rounding slivers of one closed fragment.
// - Touches only the slivers and what their removal re-shapes: it merges vertices that
//   rounded to the same point (dropping the triangles that then have a repeated corner,
//   and pairs of triangles on the same corners facing opposite ways), collapses edges no
//   longer than the rounding reach (32 units in the last place of the fragment's largest
//   coordinate) and flips caps no higher than that.
// - A sliver larger than rounding stays, and so does a fragment whose clean-up would
//   leave it open or broken: the result is never made to look better than it is.
// - Leaves a fragment without slivers exactly as it is.
// - True when it changed the fragment.
bool removeRoundingSlivers(Fragment& fragment);

} // namespace ZedirOruveved::Engine
