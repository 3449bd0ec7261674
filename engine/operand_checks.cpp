#include "operand_checks.h"

#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/shape_predicates.h>
#include <CGAL/boost/graph/copy_face_graph.h>
#include <CGAL/boost/graph/helpers.h>

namespace ZedirOruveved::Engine {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

// The operand as a mesh with double coordinates, or false when its triangles do not
// form a manifold, consistently oriented surface.
bool buildRoundedMesh(const OperandMesh& operand, RoundedMesh& mesh)
{
    if (!PMP::is_polygon_soup_a_polygon_mesh(operand.triangles))
        return false;
    std::vector<RoundedKernel::Point_3> points;
    points.reserve(operand.points.size());
    for (const auto& p : operand.points)
        points.emplace_back(p[0], p[1], p[2]);
    PMP::polygon_soup_to_polygon_mesh(points, operand.triangles, mesh);
    // Vertices no triangle uses are no part of the solid.
    if (PMP::remove_isolated_vertices(mesh) > 0)
        mesh.collect_garbage();
    return true;
}

bool boundsVolume(const RoundedMesh& mesh)
{
    if (!CGAL::is_closed(mesh))
        return false;
    for (const auto face : mesh.faces()) {
        if (PMP::is_degenerate_triangle_face(face, mesh))
            return false;
    }
    if (PMP::does_self_intersect(mesh))
        return false;
    // Refuses wrongly nested shells; CGAL takes consistently inverted shells for a
    // volume that holds infinity, which the outward test of the outermost shell refuses.
    return PMP::does_bound_a_volume(mesh) && PMP::is_outward_oriented(mesh);
}

} // namespace

bool buildCuttableOperand(const OperandMesh& operand, ExactMesh& mesh)
{
    RoundedMesh rounded;
    if (!buildRoundedMesh(operand, rounded) || !boundsVolume(rounded))
        return false;
    // The coordinates are doubles already: the conversion to exact numbers is exact.
    CGAL::copy_face_graph(rounded, mesh);
    return true;
}

} // namespace ZedirOruveved::Engine
