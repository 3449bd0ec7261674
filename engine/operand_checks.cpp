#include "operand_checks.h"

#include "operand_self_intersection.h"
#include "point_in_solid.h"

#include <CGAL/Exact_rational.h>

#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/shape_predicates.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/boost/graph/iterator.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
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

// The sign of each shell's volume: +1 when it faces outward. The sum of the determinants
// det(a - r, b - r, c - r) over a shell's triangles, r its first corner, is six times its
// volume. Rounding of the differences, products and sum stays below the bound; a sum
// within it is summed again in exact rationals.
std::vector<int> shellOrientations(const OperandMesh& operand, const OperandTopology& topology)
{
    const std::uint32_t shells = topology.componentCount;
    std::vector<double> sum(shells, 0.0);
    std::vector<double> magnitude(shells, 0.0);
    std::vector<std::size_t> count(shells, 0);
    std::vector<std::uint32_t> reference(shells, UINT32_MAX);
    for (std::size_t t = 0; t < operand.triangles.size(); ++t) {
        const std::uint32_t shell = topology.component[t];
        const auto& corners = operand.triangles[t];
        if (reference[shell] == UINT32_MAX)
            reference[shell] = corners[0];
        const auto& r = operand.points[reference[shell]];
        double d[3][3];
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                d[corner][axis] = operand.points[corners[corner]][axis] - r[axis];
        const auto& a = d[0];
        const auto& b = d[1];
        const auto& c = d[2];
        sum[shell] += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                      a[2] * (b[0] * c[1] - b[1] * c[0]);
        magnitude[shell] += std::abs(a[0]) * (std::abs(b[1] * c[2]) + std::abs(b[2] * c[1])) +
                            std::abs(a[1]) * (std::abs(b[0] * c[2]) + std::abs(b[2] * c[0])) +
                            std::abs(a[2]) * (std::abs(b[0] * c[1]) + std::abs(b[1] * c[0]));
        ++count[shell];
    }
    std::vector<int> orientation(shells, 0);
    std::vector<std::uint32_t> doubtful;
    for (std::uint32_t shell = 0; shell < shells; ++shell) {
        const double bound = (16.0 + double(count[shell])) * DBL_EPSILON * magnitude[shell];
        if (std::abs(sum[shell]) > bound)
            orientation[shell] = sum[shell] > 0 ? 1 : -1;
        else
            doubtful.push_back(shell);
    }
    if (doubtful.empty())
        return orientation;
    using Exact = CGAL::Exact_rational;
    std::vector<Exact> exactSum(shells);
    for (std::size_t t = 0; t < operand.triangles.size(); ++t) {
        const std::uint32_t shell = topology.component[t];
        if (orientation[shell] != 0)
            continue;
        const auto& corners = operand.triangles[t];
        const auto& r = operand.points[reference[shell]];
        Exact d[3][3];
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                d[corner][axis] = Exact(operand.points[corners[corner]][axis]) - Exact(r[axis]);
        const auto& a = d[0];
        const auto& b = d[1];
        const auto& c = d[2];
        exactSum[shell] += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                           a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    for (const std::uint32_t shell : doubtful)
        orientation[shell] = CGAL::sign(exactSum[shell]);
    return orientation;
}

// Each shell faces outward exactly when an even number of the others hold it. The
// shells neither cross nor touch (checked before), so one vertex tells whether a shell
// lies inside another.
bool shellsNestConsistently(const OperandMesh& operand, const OperandTopology& topology)
{
    const std::vector<int> orientation = shellOrientations(operand, topology);
    const std::uint32_t shells = topology.componentCount;
    if (shells == 1)
        return orientation[0] > 0;
    struct Bounds {
        std::array<double, 3> low{INFINITY, INFINITY, INFINITY};
        std::array<double, 3> high{-INFINITY, -INFINITY, -INFINITY};
    };
    std::vector<Bounds> bounds(shells);
    std::vector<std::vector<std::uint32_t>> triangles(shells);
    std::vector<std::uint32_t> firstVertex(shells, UINT32_MAX);
    for (std::size_t t = 0; t < operand.triangles.size(); ++t) {
        const std::uint32_t shell = topology.component[t];
        triangles[shell].push_back(static_cast<std::uint32_t>(t));
        for (const std::uint32_t v : operand.triangles[t]) {
            if (firstVertex[shell] == UINT32_MAX)
                firstVertex[shell] = v;
            for (int axis = 0; axis < 3; ++axis) {
                bounds[shell].low[axis] = std::min(bounds[shell].low[axis], operand.points[v][axis]);
                bounds[shell].high[axis] = std::max(bounds[shell].high[axis], operand.points[v][axis]);
            }
        }
    }
    std::vector<std::unique_ptr<SolidLocator>> locators(shells);
    for (std::uint32_t inner = 0; inner < shells; ++inner) {
        const auto& p = operand.points[firstVertex[inner]];
        std::uint32_t depth = 0;
        for (std::uint32_t outer = 0; outer < shells; ++outer) {
            if (outer == inner)
                continue;
            bool within = true;
            for (int axis = 0; axis < 3; ++axis)
                within = within && bounds[outer].low[axis] <= p[axis] && p[axis] <= bounds[outer].high[axis];
            if (!within)
                continue;
            if (!locators[outer])
                locators[outer] = std::make_unique<SolidLocator>(operand, triangles[outer]);
            const auto location = locators[outer]->locate(ExactKernel::Point_3(p[0], p[1], p[2]));
            if (!location || location->side == SolidSide::OnSurface)
                return false; // cannot happen for shells that do not touch
            depth += location->side == SolidSide::Inside ? 1 : 0;
        }
        if (orientation[inner] != (depth % 2 == 0 ? 1 : -1))
            return false;
    }
    return true;
}

} // namespace

bool checkCuttableOperand(const OperandMesh& operand, OperandTopology& topology)
{
    if (!readTopology(operand, topology) || topology.componentCount == 0)
        return false;
    if (operandSelfIntersects(operand))
        return false;
    return shellsNestConsistently(operand, topology);
}

namespace {

// The coordinates are doubles already: the exact points hold the same numbers.
void addExactPoints(RoundedMesh& mesh)
{
    const ExactPointMap exact = exactPoints(mesh);
    for (const auto v : mesh.vertices()) {
        const auto& p = mesh.point(v);
        exact[v] = ExactKernel::Point_3(p.x(), p.y(), p.z());
    }
}

} // namespace

bool buildCuttableOperand(const OperandMesh& operand, RoundedMesh& mesh)
{
    if (!pairsEveryEdge(operand) || !buildMesh(operand, mesh) || !boundsVolume(operand, mesh))
        return false;
    addExactPoints(mesh);
    return true;
}

bool buildCheckedOperand(const OperandMesh& operand, RoundedMesh& mesh)
{
    if (!buildMesh(operand, mesh))
        return false;
    addExactPoints(mesh);
    return true;
}

} // namespace ZedirOruveved::Engine
