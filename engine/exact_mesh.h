#pragma once
// The engine's two CGAL mesh types. The exact mesh (exact constructions) carries the
// operands and the Boolean, so every intersection point is exact; the rounded mesh
// (exact predicates on doubles) carries what is judged or repaired after rounding, where
// the coordinates are doubles and predicates are still exact on them.
// Included only by the engine's CGAL units.

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

namespace ZedirOruveved::Engine {

using ExactKernel = CGAL::Exact_predicates_exact_constructions_kernel;
using ExactMesh = CGAL::Surface_mesh<ExactKernel::Point_3>;
using RoundedKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using RoundedMesh = CGAL::Surface_mesh<RoundedKernel::Point_3>;

} // namespace ZedirOruveved::Engine
