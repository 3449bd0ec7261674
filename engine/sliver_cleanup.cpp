#include "sliver_cleanup.h"

#include "exact_mesh.h"

#include "geometry/analysis_tolerances.h"

#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/boost/graph/helpers.h>

#include <cmath>
#include <limits>

namespace ZedirOruveved::Engine {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

// A cap is a triangle with an obtuse corner; only caps no higher than the rounding reach
// are flipped, which keeps this loose bound harmless.
constexpr double capCosine = 0.0;
// Every triangle qualifies as a needle by shape; only edges within the rounding reach
// are collapsed.
constexpr double needleRatio = 1.0;

// Four units in the last place of the largest coordinate: no farther than rounding moves
// a vertex (half a unit per axis) plus the rounding of its neighbour, with room to spare.
double roundingReach(const Fragment& fragment)
{
    double largest = 0.0;
    for (const double c : fragment.coordinates)
        largest = std::max(largest, std::abs(c));
    return 4.0 * (std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest);
}

} // namespace

bool isSliver(const Fragment& fragment, std::size_t triangle)
{
    const std::uint32_t* corners = &fragment.triangles[3 * triangle];
    if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2])
        return true;
    const double* a = &fragment.coordinates[3 * std::size_t{corners[0]}];
    const double* b = &fragment.coordinates[3 * std::size_t{corners[1]}];
    const double* c = &fragment.coordinates[3 * std::size_t{corners[2]}];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double nx = u[1] * v[2] - u[2] * v[1];
    const double ny = u[2] * v[0] - u[0] * v[2];
    const double nz = u[0] * v[1] - u[1] * v[0];
    return nx * nx + ny * ny + nz * nz <= degenerateAreaBound;
}

bool removeRoundingSlivers(Fragment& fragment)
{
    using Face = RoundedMesh::Face_index;
    using Vertex = RoundedMesh::Vertex_index;

    std::vector<Face> slivers;
    for (std::size_t t = 0; t < fragment.triangleCount(); ++t) {
        if (isSliver(fragment, t))
            slivers.emplace_back(static_cast<RoundedMesh::size_type>(t));
    }
    if (slivers.empty())
        return false;

    RoundedMesh mesh;
    mesh.reserve(static_cast<RoundedMesh::size_type>(fragment.vertexCount()),
                 static_cast<RoundedMesh::size_type>(3 * fragment.triangleCount() / 2),
                 static_cast<RoundedMesh::size_type>(fragment.triangleCount()));
    for (std::size_t v = 0; v < fragment.vertexCount(); ++v) {
        const double* p = &fragment.coordinates[3 * v];
        mesh.add_vertex(RoundedKernel::Point_3(p[0], p[1], p[2]));
    }
    // Face t of the mesh is triangle t of the fragment, so the sliver list names faces.
    for (std::size_t t = 0; t < fragment.triangleCount(); ++t) {
        const std::uint32_t* corners = &fragment.triangles[3 * t];
        if (mesh.add_face(Vertex(corners[0]), Vertex(corners[1]), Vertex(corners[2])) == RoundedMesh::null_face())
            return false;
    }

    const double reach = roundingReach(fragment);
    PMP::experimental::remove_almost_degenerate_faces(slivers, mesh, capCosine, needleRatio, reach,
                                                      CGAL::parameters::flip_triangle_height_threshold(reach));
    if (!CGAL::is_valid_polygon_mesh(mesh) || !CGAL::is_closed(mesh))
        return false;

    Fragment cleaned;
    cleaned.coordinates.reserve(3 * mesh.number_of_vertices());
    cleaned.triangles.reserve(3 * mesh.number_of_faces());
    std::vector<std::uint32_t> localIndex(mesh.number_of_vertices() + mesh.number_of_removed_vertices(), 0);
    for (const Vertex v : mesh.vertices()) {
        localIndex[v.idx()] = static_cast<std::uint32_t>(cleaned.vertexCount());
        const auto& p = mesh.point(v);
        cleaned.coordinates.insert(cleaned.coordinates.end(), {p.x(), p.y(), p.z()});
    }
    for (const Face f : mesh.faces()) {
        for (const Vertex v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
            cleaned.triangles.push_back(localIndex[v.idx()]);
    }
    fragment = std::move(cleaned);
    return true;
}

} // namespace ZedirOruveved::Engine
