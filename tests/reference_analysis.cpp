/*
 * Computes a full mesh analysis by direct, unshortened means, giving tests a reference result.
 * referenceAnalysis works in fixed stages: vertices for finiteness and bounds; triangles for bad
 * indices, duplicates, degeneracy, signed volume and edge uses; edges for boundary, non-manifold
 * and orientation findings; components by breadth-first search; vertex fans; and last a sweep over
 * boxes sorted by x that runs plainPairTest on candidate pairs. The order matters because the edge
 * map and the per-vertex triangle lists built in the triangle pass feed every later stage. The
 * pair sweep runs only when all indices are valid. Each finding goes through note, which keeps an
 * issue entry only when the options ask for it.
 */
#include "reference_analysis.h"

#include "geometry/box.h"
#include "geometry/detail/triangle_pair_intersection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ZedirOruveved::TestReference {

namespace {

using detail::coplanarTrianglesIntersect;

// Callers always update the counters themselves. note only decides whether the issue entry is
// kept, so the counts are the same with collectIssues off.
void note(MeshAnalysisResult& result, const MeshAnalysisOptions& options, MeshIssueKind kind, std::uint64_t first,
          std::uint64_t second = 0)
{
    if (options.collectIssues)
        result.issues.push_back({kind, first, second});
}

// These are parallel lists for one undirected edge: the direction of each use (+1 from the lower
// to the higher index, -1 otherwise) and the triangle making that use.
struct EdgeUses {
    std::vector<int> directions;
    std::vector<std::uint64_t> triangles;
};

using EdgeKey = std::pair<std::uint32_t, std::uint32_t>;

// Both directions of an edge map to one key. For example, (5,2) and (2,5) both give (2,5).
EdgeKey keyOf(std::uint32_t a, std::uint32_t b)
{
    return {std::min(a, b), std::max(a, b)};
}

// The segment-triangle predicate written out plainly, every call from scratch.
bool plainSegmentTriangle(const Point& p, const Point& q, const Point& a, const Point& b, const Point& c)
{
    // A segment that ends at a corner of the triangle never counts as crossing it, so triangles
    // that share only a vertex are not reported by this test.
    for (const Point& corner : {a, b, c})
        if (p == corner || q == corner)
            return false;
    const Point e1 = difference(b, a);
    const Point e2 = difference(c, a);
    const Point d = difference(q, p);
    const Point h = cross(d, e2);
    const double det = dot(e1, h);
    // det is the triple product of the two edges and the segment direction. When it is near zero
    // the segment runs parallel to the plane and is treated as missing it.
    if (std::fabs(det) < toleranceBand)
        return false;
    const double inv = 1.0 / det;
    const Point s = difference(p, a);
    // u and v are the barycentric weights of the hit point, and t is its parameter along p to q.
    // Each must lie strictly between toleranceBand and toleranceBandTop, so touching an edge or an
    // endpoint does not count.
    const double u = dot(s, h) * inv;
    if (u <= toleranceBand || u >= toleranceBandTop)
        return false;
    const Point r = cross(s, e1);
    const double v = dot(d, r) * inv;
    if (v <= toleranceBand || u + v >= toleranceBandTop)
        return false;
    const double t = dot(e2, r) * inv;
    return toleranceBand < t && t < toleranceBandTop;
}

// Whether x lies within 1e-9 of the plane of a, b, c and strictly inside the triangle,
// by its barycentric weights, written out plainly.
bool plainStrictlyWithin(const Point& x, const Point& a, const Point& b, const Point& c)
{
    const Point e1 = difference(b, a);
    const Point e2 = difference(c, a);
    const Point n = cross(e1, e2);
    const double nn = dot(n, n);
    // The negated comparison also rejects a NaN area. A triangle whose squared normal length is
    // not above degenerateAreaBound has no usable plane, so nothing lies inside it.
    if (!(nn > degenerateAreaBound))
        return false;
    const Point s = difference(x, a);
    // dot(n, s) / |n| is the distance from x to the plane. Comparing against toleranceBand times
    // |n| avoids the division.
    if (!(std::fabs(dot(n, s)) <= toleranceBand * std::sqrt(nn)))
        return false;
    // u weights corner b and v weights corner c. For example, x equal to a gives u = v = 0, which
    // is rejected.
    const double u = dot(n, cross(s, e2)) / nn;
    const double v = dot(n, cross(e1, s)) / nn;
    return u > toleranceBand && v > toleranceBand && u + v < toleranceBandTop;
}

// Where the boundary of triangle t meets the plane of triangle o: exactly two points, or
// nothing. Corners shared with o lie in its plane.
std::optional<std::array<Point, 2>> plainPlaneSection(const std::array<Point, 3>& t, const std::array<Point, 3>& o)
{
    const Point m = cross(difference(o[1], o[0]), difference(o[2], o[0]));
    std::array<double, 3> side{};
    for (int i = 0; i < 3; ++i)
        side[i] = (t[i] == o[0] || t[i] == o[1] || t[i] == o[2]) ? 0.0 : dot(m, difference(t[i], o[0]));
    std::vector<Point> found;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        // A corner on the plane is taken as it is. An edge whose ends lie strictly on opposite
        // sides adds its crossing at fraction w; for example, sides 2 and -6 give w = 0.25.
        if (side[i] == 0.0) {
            found.push_back(t[i]);
        } else if ((side[i] > 0 && side[j] < 0) || (side[i] < 0 && side[j] > 0)) {
            const double w = side[i] / (side[i] - side[j]);
            found.push_back(
                {t[i].x + w * (t[j].x - t[i].x), t[i].y + w * (t[j].y - t[i].y), t[i].z + w * (t[j].z - t[i].z)});
        }
    }
    // A triangle touching the plane at only one corner gives one point, and one lying in the plane
    // gives three. Both count as no section.
    if (found.size() != 2)
        return std::nullopt;
    return std::array<Point, 2>{found[0], found[1]};
}

// Non-coplanar triangles also cross when the middle of the segment they share lies
// strictly inside both.
bool plainSharedSegment(const std::array<Point, 3>& p, const std::array<Point, 3>& q)
{
    // Each section lies on the line where the two planes meet, so the two sections can be compared
    // along that line.
    auto ps = plainPlaneSection(p, q);
    auto qs = plainPlaneSection(q, p);
    if (!ps || !qs)
        return false;
    // The line's direction is the cross product of the two normals. Projecting onto it gives each
    // section a low end and a high end.
    const Point line = cross(cross(difference(p[1], p[0]), difference(p[2], p[0])),
                             cross(difference(q[1], q[0]), difference(q[2], q[0])));
    auto along = [&](const Point& x) { return dot(line, x); };
    if (along((*ps)[1]) < along((*ps)[0]))
        std::swap((*ps)[0], (*ps)[1]);
    if (along((*qs)[1]) < along((*qs)[0]))
        std::swap((*qs)[0], (*qs)[1]);
    // The overlap runs from the larger of the two lows to the smaller of the two highs. An empty
    // or single-point overlap means no shared segment.
    const Point low = along((*ps)[0]) >= along((*qs)[0]) ? (*ps)[0] : (*qs)[0];
    const Point high = along((*ps)[1]) <= along((*qs)[1]) ? (*ps)[1] : (*qs)[1];
    if (!(along(low) < along(high)))
        return false;
    // Only the midpoint is tested, so a segment running along an edge of either triangle, whose
    // middle is on that boundary, does not count.
    const Point middle{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    return plainStrictlyWithin(middle, p[0], p[1], p[2]) && plainStrictlyWithin(middle, q[0], q[1], q[2]);
}

// The pair test written out plainly, without any shortcut.
bool plainPairTest(const Point& p0, const Point& p1, const Point& p2, const Point& q0, const Point& q1, const Point& q2)
{
    // n and m are unnormalised normals. Their cross product d is near zero when the planes are
    // near parallel.
    const Point n = cross(difference(p1, p0), difference(p2, p0));
    const Point m = cross(difference(q1, q0), difference(q2, q0));
    const Point d = cross(n, m);
    const double limit = toleranceBand * std::sqrt(dot(n, n));
    // The triangles are coplanar only when the planes are near parallel and every corner of q lies
    // within toleranceBand of p's plane. limit scales by |n| because n is not a unit vector.
    const bool coplanar = dot(d, d) <= parallelPlanesBound && std::fabs(dot(n, difference(q0, p0))) <= limit &&
                          std::fabs(dot(n, difference(q1, p0))) <= limit &&
                          std::fabs(dot(n, difference(q2, p0))) <= limit;
    // Non-coplanar triangles cross if any edge of either pierces the other's interior. They also
    // cross if they share a segment through both interiors, which covers triangles that meet
    // without any edge piercing.
    if (!coplanar)
        return plainSegmentTriangle(p0, p1, q0, q1, q2) || plainSegmentTriangle(p1, p2, q0, q1, q2) ||
               plainSegmentTriangle(p2, p0, q0, q1, q2) || plainSegmentTriangle(q0, q1, p0, p1, p2) ||
               plainSegmentTriangle(q1, q2, p0, p1, p2) || plainSegmentTriangle(q2, q0, p0, p1, p2) ||
               plainSharedSegment({p0, p1, p2}, {q0, q1, q2});
    // Coplanar pairs go to the shared coplanar predicate, which takes p's normal and all six
    // corners, p's corners first.
    const Point corners[6] = {p0, p1, p2, q0, q1, q2};
    return coplanarTrianglesIntersect(n, corners);
}

} // namespace

MeshAnalysisResult referenceAnalysis(const PrintMesh& mesh, const MeshAnalysisOptions& options)
{
    MeshAnalysisResult result;
    const std::uint64_t vertexCount = mesh.vertices.size();
    const std::uint64_t triangleCount = mesh.triangles.size();
    result.vertexCount = vertexCount;
    result.triangleCount = triangleCount;

    for (std::uint64_t i = 0; i < vertexCount; ++i) {
        const Point& v = mesh.vertices[i];
        const double largest = std::numeric_limits<double>::max();
        // This comparison is false for infinities and for NaN. Such vertices are counted and then
        // left out of the bounds.
        if (!(std::fabs(v.x) <= largest && std::fabs(v.y) <= largest && std::fabs(v.z) <= largest)) {
            ++result.nonFiniteVertices;
            result.verticesFinite = false;
            note(result, options, MeshIssueKind::NonFiniteVertex, i);
            continue;
        }
        // The first finite vertex seeds both corners of the bounds, and each later one widens them
        // axis by axis.
        if (!result.bounds.valid) {
            result.bounds = {v, v, true};
            continue;
        }
        Point& lo = result.bounds.minimum;
        Point& hi = result.bounds.maximum;
        if (v.x < lo.x)
            lo.x = v.x;
        if (v.y < lo.y)
            lo.y = v.y;
        if (v.z < lo.z)
            lo.z = v.z;
        if (v.x > hi.x)
            hi.x = v.x;
        if (v.y > hi.y)
            hi.y = v.y;
        if (v.z > hi.z)
            hi.z = v.z;
    }

    // vertexTriangles lists, for each vertex, the valid non-degenerate triangles using it. faces
    // maps each sorted index triple to the first triangle with it, so the same three indices in
    // any order or winding count as a duplicate.
    std::vector<std::vector<std::uint64_t>> vertexTriangles(vertexCount);
    std::map<std::array<std::uint32_t, 3>, std::uint64_t> faces;
    std::map<EdgeKey, EdgeUses> edges;
    for (std::uint64_t j = 0; j < triangleCount; ++j) {
        const Triangle& t = mesh.triangles[j];
        // A triangle with an out-of-range index is left out of every later stage. Clearing
        // indicesValid also turns off the pair sweep.
        if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount) {
            ++result.invalidTriangles;
            result.indicesValid = false;
            note(result, options, MeshIssueKind::InvalidIndex, j);
            continue;
        }
        std::array<std::uint32_t, 3> key = t;
        std::sort(key.begin(), key.end());
        const auto [found, inserted] = faces.emplace(key, j);
        // A duplicate is not skipped. Its edges gain extra uses, so a duplicated face makes its
        // edges non-manifold.
        if (!inserted) {
            ++result.duplicateTriangles;
            note(result, options, MeshIssueKind::DuplicateTriangle, found->second, j);
        }
        const Point& a = mesh.vertices[t[0]];
        const Point& b = mesh.vertices[t[1]];
        const Point& c = mesh.vertices[t[2]];
        const Point n = cross(difference(b, a), difference(c, a));
        // A repeated index, or a squared normal length at most degenerateAreaBound, marks a
        // triangle degenerate. Such a triangle adds no edges, volume or vertex uses.
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2] || n.x * n.x + n.y * n.y + n.z * n.z <= degenerateAreaBound) {
            ++result.degenerateTriangles;
            note(result, options, MeshIssueKind::DegenerateTriangle, j);
            continue;
        }
        for (const std::uint32_t corner : t)
            vertexTriangles[corner].push_back(j);
        // Each term is a·(b×c)/6, the signed volume of the tetrahedron from the origin to the
        // triangle. A closed, consistently wound mesh sums to its enclosed volume, with the sign
        // set by the winding.
        result.signedVolume +=
            (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t from = t[k];
            const std::uint32_t to = t[(k + 1) % 3];
            EdgeUses& uses = edges[keyOf(from, to)];
            // On a well-wound manifold edge, the two uses give +1 and -1.
            uses.directions.push_back(from < to ? 1 : -1);
            uses.triangles.push_back(j);
        }
    }

    std::vector<std::vector<std::uint64_t>> adjacency(triangleCount);
    for (const auto& [key, uses] : edges) {
        // One use makes a boundary edge and more than two make a non-manifold edge. Exactly two
        // uses in the same direction mean the neighbours are wound opposite ways.
        if (uses.directions.size() == 1) {
            ++result.boundaryEdges;
            note(result, options, MeshIssueKind::BoundaryEdge, key.first, key.second);
        } else if (uses.directions.size() > 2) {
            ++result.nonManifoldEdges;
            note(result, options, MeshIssueKind::NonManifoldEdge, key.first, key.second);
        } else if (uses.directions[0] == uses.directions[1]) {
            result.orientationConsistent = false;
        }
    }
    // Only edges with exactly two uses link triangles. Invalid and degenerate triangles have no
    // links, so each one still counts as its own component below.
    for (const auto& [key, uses] : edges) {
        if (uses.triangles.size() != 2)
            continue;
        adjacency[uses.triangles[0]].push_back(uses.triangles[1]);
        adjacency[uses.triangles[1]].push_back(uses.triangles[0]);
    }

    std::vector<bool> visited(triangleCount, false);
    for (std::uint64_t j = 0; j < triangleCount; ++j) {
        if (visited[j])
            continue;
        ++result.components;
        visited[j] = true;
        std::deque<std::uint64_t> queue{j};
        while (!queue.empty()) {
            const std::uint64_t t = queue.front();
            queue.pop_front();
            for (const std::uint64_t next : adjacency[t])
                if (!visited[next]) {
                    visited[next] = true;
                    queue.push_back(next);
                }
        }
    }

    // A fan is a group of triangles around v joined through edges at v. Any count other than one
    // marks the vertex non-manifold.
    for (std::uint64_t v = 0; v < vertexCount; ++v) {
        std::set<std::uint64_t> remaining(vertexTriangles[v].begin(), vertexTriangles[v].end());
        if (remaining.empty())
            continue;
        int fans = 0;
        while (!remaining.empty()) {
            ++fans;
            std::deque<std::uint64_t> queue{*remaining.begin()};
            remaining.erase(remaining.begin());
            while (!queue.empty()) {
                const Triangle& t = mesh.triangles[queue.front()];
                queue.pop_front();
                // k is v's position in t, so the two other corners give the two edges that meet at
                // v.
                const int k = t[0] == v ? 0 : t[1] == v ? 1 : 2;
                for (const int step : {1, 2}) {
                    // at cannot fail here, because every triangle in vertexTriangles inserted all
                    // three of its edges in the triangle pass.
                    const auto& around = edges.at(keyOf(static_cast<std::uint32_t>(v), t[(k + step) % 3])).triangles;
                    // erase returns 1 only on the first visit, so each triangle is queued once.
                    for (const std::uint64_t r : around)
                        if (remaining.erase(r) == 1)
                            queue.push_back(r);
                }
            }
        }
        if (fans != 1) {
            ++result.nonManifoldVertices;
            note(result, options, MeshIssueKind::NonManifoldVertex, v);
        }
    }

    // Every index is valid at this point, so the vertex lookups hold. Degenerate triangles still
    // take part in the sweep.
    if (result.indicesValid) {
        std::vector<Box> boxes;
        for (const Triangle& t : mesh.triangles) {
            const Point& a = mesh.vertices[t[0]];
            const Point& b = mesh.vertices[t[1]];
            const Point& c = mesh.vertices[t[2]];
            boxes.push_back({{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})},
                             {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})}});
        }
        std::vector<std::uint64_t> order(triangleCount);
        std::iota(order.begin(), order.end(), 0);
        // The stable sort keeps index order among equal minimum x, so both the pair order and the
        // order of issues are fixed.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint64_t a, std::uint64_t b) { return boxes[a].min.x < boxes[b].min.x; });
        for (std::uint64_t p = 0; p < triangleCount && !result.resourceLimitExceeded; ++p) {
            const std::uint64_t current = order[p];
            for (std::uint64_t q = p + 1; q < triangleCount; ++q) {
                const std::uint64_t other = order[q];
                // Later boxes start no further left, so once one starts past current's right edge
                // plus toleranceBand, none after it can overlap.
                if (!(boxes[current].max.x + toleranceBand >= boxes[other].min.x))
                    break;
                if (!boxesOverlap(boxes[current], boxes[other]))
                    continue;
                // Pairs sharing two or more indices, such as edge neighbours and duplicates, are
                // skipped.
                int shared = 0;
                for (const std::uint32_t i : mesh.triangles[current])
                    for (const std::uint32_t k : mesh.triangles[other])
                        shared += i == k;
                if (shared > 1)
                    continue;
                // The candidate is counted before the check. With a budget of 2, the third
                // candidate sets the flag untested, which ends both loops and leaves
                // intersectionCandidates one above intersectionTests.
                if (++result.intersectionCandidates > options.maximumIntersectionTests) {
                    result.resourceLimitExceeded = true;
                    break;
                }
                ++result.intersectionTests;
                const Triangle& s = mesh.triangles[current];
                const Triangle& t = mesh.triangles[other];
                if (plainPairTest(mesh.vertices[s[0]], mesh.vertices[s[1]], mesh.vertices[s[2]], mesh.vertices[t[0]],
                                  mesh.vertices[t[1]], mesh.vertices[t[2]])) {
                    // The issue records the pair in sweep order, which need not be index order.
                    ++result.selfIntersections;
                    note(result, options, MeshIssueKind::SelfIntersection, current, other);
                }
            }
        }
    }
    // volume is the magnitude of signedVolume, so it does not depend on the winding.
    result.volume = std::fabs(result.signedVolume);
    return result;
}

} // namespace ZedirOruveved::TestReference
