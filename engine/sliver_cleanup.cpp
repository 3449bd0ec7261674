#include "sliver_cleanup.h"

#include "exact_mesh.h"

#include "geometry/analysis_tolerances.h"

#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <vector>

namespace ZedirOruveved::Engine {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

// A cap is a triangle with an obtuse corner; only caps no higher than the rounding reach
// are flipped, which keeps this loose bound harmless.
constexpr double capCosine = 0.0;
// Every triangle qualifies as a needle by shape; only edges within the rounding reach
// are collapsed.
constexpr double needleRatio = 1.0;

// Thirty-two units in the last place of the largest coordinate. Rounding moves a vertex by
// half a unit per axis; the operands' own vertices were rounded before the exact
// corefinement, and in symmetric placements (mirror images, copies offset by half their
// size) that rounding carries into intersection points a few units apart that exact
// arithmetic keeps distinct. Still far below any feature of a model: about 6e-14 at 10 mm.
double roundingReach(const Fragment& fragment)
{
    double largest = 0.0;
    for (const double c : fragment.coordinates)
        largest = std::max(largest, std::abs(c));
    return roundingReachUnits * (std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest);
}

// Vertices that rounding put on one point become one vertex: triangles with a repeated
// corner go, and so do pairs of triangles on the same corners facing opposite ways (the
// two sides of a pocket that rounding flattened, enclosing nothing). Exact points that
// close together come from symmetric placements, where several intersection points lie
// within rounding of one another and their triangles are needles too short to collapse
// one by one. True when it changed the fragment.
bool mergeCoincidentVertices(Fragment& fragment)
{
    const std::size_t vertexCount = fragment.vertexCount();
    const double* xyz = fragment.coordinates.data();
    std::vector<std::uint32_t> order(vertexCount);
    std::iota(order.begin(), order.end(), 0u);
    auto less = [xyz](std::uint32_t l, std::uint32_t r) {
        return std::lexicographical_compare(xyz + 3 * std::size_t{l}, xyz + 3 * std::size_t{l} + 3,
                                            xyz + 3 * std::size_t{r}, xyz + 3 * std::size_t{r} + 3);
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<std::uint32_t> representative(vertexCount);
    std::iota(representative.begin(), representative.end(), 0u);
    bool merged = false;
    for (std::size_t i = 1; i < vertexCount; ++i) {
        if (!less(order[i - 1], order[i]) && !less(order[i], order[i - 1])) {
            representative[order[i]] = representative[order[i - 1]];
            merged = true;
        }
    }
    if (!merged)
        return false;

    std::vector<std::array<std::uint32_t, 3>> kept;
    kept.reserve(fragment.triangleCount());
    for (std::size_t t = 0; t < fragment.triangleCount(); ++t) {
        const std::array<std::uint32_t, 3> corners{representative[fragment.triangles[3 * t]],
                                                   representative[fragment.triangles[3 * t + 1]],
                                                   representative[fragment.triangles[3 * t + 2]]};
        if (corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2])
            kept.push_back(corners);
    }
    // Opposite copies: the same corners, one in each cyclic order. Each cancels one of the
    // other order.
    auto rotatedToSmallest = [](std::array<std::uint32_t, 3> c) {
        while (c[0] > c[1] || c[0] > c[2])
            c = {c[1], c[2], c[0]};
        return c;
    };
    std::map<std::array<std::uint32_t, 3>, std::vector<std::size_t>> byOrder;
    for (std::size_t t = 0; t < kept.size(); ++t)
        byOrder[rotatedToSmallest(kept[t])].push_back(t);
    std::vector<bool> cancelled(kept.size(), false);
    for (auto& [corners, faces] : byOrder) {
        const std::array<std::uint32_t, 3> opposite = rotatedToSmallest({corners[0], corners[2], corners[1]});
        if (!(corners < opposite))
            continue;
        const auto found = byOrder.find(opposite);
        if (found == byOrder.end())
            continue;
        const std::size_t pairs = std::min(faces.size(), found->second.size());
        for (std::size_t k = 0; k < pairs; ++k)
            cancelled[faces[k]] = cancelled[found->second[k]] = true;
    }
    fragment.triangles.clear();
    for (std::size_t t = 0; t < kept.size(); ++t)
        if (!cancelled[t])
            fragment.triangles.insert(fragment.triangles.end(), kept[t].begin(), kept[t].end());
    // Vertices no triangle uses any more drop out; the rest keep their order.
    std::vector<std::uint32_t> newIndex(vertexCount, std::numeric_limits<std::uint32_t>::max());
    std::vector<double> coordinates;
    coordinates.reserve(fragment.coordinates.size());
    for (std::uint32_t& corner : fragment.triangles) {
        if (newIndex[corner] == std::numeric_limits<std::uint32_t>::max()) {
            newIndex[corner] = static_cast<std::uint32_t>(coordinates.size() / 3);
            coordinates.insert(coordinates.end(), xyz + 3 * std::size_t{corner}, xyz + 3 * std::size_t{corner} + 3);
        }
        corner = newIndex[corner];
    }
    fragment.coordinates = std::move(coordinates);
    return true;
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

    bool anySliver = false;
    for (std::size_t t = 0; t < fragment.triangleCount() && !anySliver; ++t)
        anySliver = isSliver(fragment, t);
    if (!anySliver)
        return false;

    // The reach is the uncleaned fragment's, so merging first cannot widen it.
    const double reach = roundingReach(fragment);
    Fragment work = fragment;
    mergeCoincidentVertices(work);

    std::vector<Face> slivers;
    for (std::size_t t = 0; t < work.triangleCount(); ++t) {
        if (isSliver(work, t))
            slivers.emplace_back(static_cast<RoundedMesh::size_type>(t));
    }

    RoundedMesh mesh;
    mesh.reserve(static_cast<RoundedMesh::size_type>(work.vertexCount()),
                 static_cast<RoundedMesh::size_type>(3 * work.triangleCount() / 2),
                 static_cast<RoundedMesh::size_type>(work.triangleCount()));
    for (std::size_t v = 0; v < work.vertexCount(); ++v) {
        const double* p = &work.coordinates[3 * v];
        mesh.add_vertex(RoundedKernel::Point_3(p[0], p[1], p[2]));
    }
    // Face t of the mesh is triangle t of the fragment, so the sliver list names faces.
    for (std::size_t t = 0; t < work.triangleCount(); ++t) {
        const std::uint32_t* corners = &work.triangles[3 * t];
        if (mesh.add_face(Vertex(corners[0]), Vertex(corners[1]), Vertex(corners[2])) == RoundedMesh::null_face())
            return false;
    }

    if (!slivers.empty())
        PMP::experimental::remove_almost_degenerate_faces(slivers, mesh, capCosine, needleRatio, reach,
                                                          CGAL::parameters::flip_triangle_height_threshold(reach));
    if (mesh.is_empty() || !CGAL::is_valid_polygon_mesh(mesh) || !CGAL::is_closed(mesh))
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
