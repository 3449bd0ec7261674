/*
 * Runs CGAL's mesh checks on a PrintMesh, for comparison with the analysis. It copies the vertices
 * and triangles into a CGAL Surface_mesh. It then asks for closedness, outward orientation,
 * connected components, volume, degenerate faces, non-manifold vertices and self-intersection, and
 * returns them as Findings.
 */
#include "cgal_mesh_checks.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/manifoldness.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/shape_predicates.h>
#include <CGAL/Surface_mesh.h>

#include <iterator>
#include <vector>

namespace ZedirOruveved::CgalMeshChecks {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// A counting output iterator: the checks only need how many were found.
struct Counter {
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;
    // Points at the Findings field to increase; output iterators are passed by value, so every
    // copy increments the same count through this pointer.
    std::uint64_t* count;
    template <typename Item> Counter& operator=(const Item&)
    {
        ++*count;
        return *this;
    }
    Counter& operator*() { return *this; }
    Counter& operator++() { return *this; }
    Counter operator++(int) { return *this; }
};

} // namespace

Findings check(const PrintMesh& mesh)
{
    SurfaceMesh surface;
    // Reserves room for T faces and 3T/2 edges, the edge count when every edge is shared by
    // exactly two triangles, as in a closed mesh: 50,000 triangles need 75,000 edges.
    surface.reserve(static_cast<SurfaceMesh::size_type>(mesh.vertices.size()),
                    static_cast<SurfaceMesh::size_type>(mesh.triangles.size() * 3 / 2),
                    static_cast<SurfaceMesh::size_type>(mesh.triangles.size()));
    // Maps our vertex numbers to CGAL's, so each triangle's indices translate by lookup.
    std::vector<SurfaceMesh::Vertex_index> vertices;
    vertices.reserve(mesh.vertices.size());
    for (const Point& p : mesh.vertices)
        vertices.push_back(surface.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const Triangle& t : mesh.triangles)
        surface.add_face(vertices[t[0]], vertices[t[1]], vertices[t[2]]);

    Findings findings;
    findings.closed = CGAL::is_closed(surface);
    // Orientation, and volume just below, are asked only of a closed mesh, as CGAL requires; an
    // open mesh reports not outward and zero volume.
    findings.outward = findings.closed && PMP::is_outward_oriented(surface);
    auto componentMap = surface.add_property_map<SurfaceMesh::Face_index, std::size_t>("f:component").first;
    findings.components = PMP::connected_components(surface, componentMap);
    findings.volume = findings.closed ? CGAL::to_double(PMP::volume(surface)) : 0.0;
    PMP::degenerate_faces(surface, Counter{&findings.degenerateFaces});
    PMP::non_manifold_vertices(surface, Counter{&findings.nonManifoldVertices});
    // Sequential_tag keeps the self-intersection test on a single thread.
    findings.selfIntersecting = PMP::does_self_intersect<CGAL::Sequential_tag>(surface);
    return findings;
}

} // namespace ZedirOruveved::CgalMeshChecks
