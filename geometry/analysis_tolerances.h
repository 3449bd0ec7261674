#pragma once
// The fixed tolerances of the analysis. They are absolute, in the mesh's own length unit
// (millimetres for print files), and not scaled by the size of the mesh; every place that
// must agree with the analysis (the box index, the exact predicates, the engine's sliver
// clean-up, the tests' reference) uses these names.

namespace ZedirOruveved {

// The band around zero within which the exact predicates count a value as zero, so that
// touching is never crossing: determinants and twice-areas within it are zero, relative
// parameters within it of 0 (or of 1, see toleranceBandTop) are on the boundary, and
// boxes apart by at most this much still overlap. Planes closer than this times the
// normal's length count as one plane.
inline constexpr double toleranceBand = 1e-9;
// The top of the band for parameters that run from 0 to 1: 0.999999999.
inline constexpr double toleranceBandTop = 1.0 - toleranceBand;

// A triangle whose twice-area, squared (|(b - a) x (c - a)|^2), is at most this is
// degenerate: its area is at most 5e-13 square units.
inline constexpr double degenerateAreaBound = 1e-24;

// Two planes are parallel when the squared length of the cross product of their
// unnormalised normals, |N x M|^2, is at most this.
inline constexpr double parallelPlanesBound = 1e-18;

} // namespace ZedirOruveved
