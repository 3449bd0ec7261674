#pragma once
// The engine's mesh: one Surface_mesh whose vertices carry double points (read by the
// operand checks and the sliver clean-up, with exact predicates) and, as a second vertex
// property, exact points (read and written by the corefinement, so every intersection
// point is exact). One connectivity serves both; building it once is what keeps the
// engine's own work small beside the corefinement.
// Included only by the engine's CGAL units.

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

namespace ZedirOruveved::Engine {

using ExactKernel = CGAL::Exact_predicates_exact_constructions_kernel;
using RoundedKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using RoundedMesh = CGAL::Surface_mesh<RoundedKernel::Point_3>;
using ExactPointMap = RoundedMesh::Property_map<RoundedMesh::Vertex_index, ExactKernel::Point_3>;

// The exact points of a mesh's vertices, added on first use.
inline ExactPointMap exactPoints(RoundedMesh& mesh)
{
    return mesh.add_property_map<RoundedMesh::Vertex_index, ExactKernel::Point_3>("v:exact").first;
}

} // namespace ZedirOruveved::Engine
