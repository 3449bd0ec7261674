#include "operand_checks.h"

#include "operand_self_intersection.h"

#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/shape_predicates.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/boost/graph/iterator.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ZedirOruveved::Engine {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

constexpr std::uint64_t edgeKey(std::uint32_t from, std::uint32_t to)
{
    return (std::uint64_t{from} << 32) | to;
}

// True when every triangle has three distinct corners and every directed edge (a, b)
// occurs exactly once, its reverse (b, a) too: the surface is closed, each edge has two
// triangles, and neighbours agree on orientation.
bool pairsEveryEdge(const OperandMesh& operand)
{
    std::vector<std::uint64_t> edges;
    edges.reserve(3 * operand.triangles.size());
    for (const auto& t : operand.triangles) {
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            return false;
        edges.push_back(edgeKey(t[0], t[1]));
        edges.push_back(edgeKey(t[1], t[2]));
        edges.push_back(edgeKey(t[2], t[0]));
    }
    std::sort(edges.begin(), edges.end());
    if (std::adjacent_find(edges.begin(), edges.end()) != edges.end())
        return false;
    for (const std::uint64_t edge : edges) {
        const std::uint64_t reverse = (edge << 32) | (edge >> 32);
        if (!std::binary_search(edges.begin(), edges.end(), reverse))
            return false;
    }
    return true;
}

// Builds the mesh of an operand whose edges pair up; vertices no triangle uses are left
// out. False when a vertex joins several fans of triangles (a non-manifold vertex).
bool buildMesh(const OperandMesh& operand, RoundedMesh& mesh)
{
    using Mesh = RoundedMesh;
    using Vertex = Mesh::Vertex_index;
    using Point = Mesh::Point;
    std::vector<std::uint32_t> corners(operand.points.size(), 0);
    for (const auto& t : operand.triangles) {
        for (const std::uint32_t v : t)
            ++corners[v];
    }
    const std::size_t used = operand.points.size() - std::count(corners.begin(), corners.end(), 0u);
    mesh.reserve(static_cast<Mesh::size_type>(used), static_cast<Mesh::size_type>(3 * operand.triangles.size() / 2),
                 static_cast<Mesh::size_type>(operand.triangles.size()));
    std::vector<Vertex> vertexOf(operand.points.size());
    for (std::size_t v = 0; v < operand.points.size(); ++v) {
        if (corners[v] > 0) {
            const auto& p = operand.points[v];
            vertexOf[v] = mesh.add_vertex(Point(p[0], p[1], p[2]));
        }
    }
    for (const auto& t : operand.triangles) {
        if (mesh.add_face(vertexOf[t[0]], vertexOf[t[1]], vertexOf[t[2]]) == Mesh::null_face())
            return false;
    }
    // A vertex whose fan does not reach all its corners has more than one fan.
    for (std::size_t v = 0; v < operand.points.size(); ++v) {
        if (corners[v] > 0 && CGAL::halfedges_around_target(vertexOf[v], mesh).size() != corners[v])
            return false;
    }
    return true;
}

bool boundsVolume(const OperandMesh& operand, const RoundedMesh& mesh)
{
    if (!CGAL::is_closed(mesh))
        return false;
    for (const auto face : mesh.faces()) {
        if (PMP::is_degenerate_triangle_face(face, mesh))
            return false;
    }
    // CGAL's rule, touching included, on the faces of the operand that the mesh was
    // built from: an operand that only touches itself cannot be cut.
    if (operandSelfIntersects(operand))
        return false;
    // Refuses wrongly nested shells; CGAL takes consistently inverted shells for a
    // volume that holds infinity, which the outward test of the outermost shell refuses.
    return PMP::does_bound_a_volume(mesh) && PMP::is_outward_oriented(mesh);
}

} // namespace

bool buildCuttableOperand(const OperandMesh& operand, RoundedMesh& mesh)
{
    if (!pairsEveryEdge(operand) || !buildMesh(operand, mesh) || !boundsVolume(operand, mesh))
        return false;
    // The coordinates are doubles already: the exact points hold the same numbers.
    const ExactPointMap exact = exactPoints(mesh);
    for (const auto v : mesh.vertices()) {
        const auto& p = mesh.point(v);
        exact[v] = ExactKernel::Point_3(p.x(), p.y(), p.z());
    }
    return true;
}

} // namespace ZedirOruveved::Engine
