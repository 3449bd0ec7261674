/*
 * Computes a Boolean of a source and a cut mesh by corefining only the triangles near the other
 * operand. markCandidates flags those triangles, buildPatch copies them into exact open meshes,
 * and corefine cuts both patches along their intersection curve. refineOperand then splits each
 * operand into regions bounded by that curve, and classifyRegions places each region inside,
 * outside or on the other operand. The kept triangles share one vertex numbering; their curve
 * edges must pair up, and the regions they join become the fragments handed to finishFragments.
 * The steps run in this order, and a failed check returns NotCuttable or Undecided before any
 * fragment is written.
 */
#include "local_boolean.h"

#include "release_storage.h"

#include "exact_mesh.h"
#include "fragment_extraction.h"
#include "operand_checks.h"
#include "operand_topology.h"
#include "point_in_solid.h"
#include "sliver_cleanup.h"

#include "geometry/box_self_join.h"
#include "geometry/side_by_side.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace ZedirOruveved::Engine {

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

using Point3 = ExactKernel::Point_3;
using PatchMesh = CGAL::Surface_mesh<Point3>;
using PatchVertex = PatchMesh::Vertex_index;
using PatchFace = PatchMesh::Face_index;
using PatchEdge = PatchMesh::Edge_index;
using Corners = std::array<std::uint32_t, 3>;

// Sentinel for an absent vertex, triangle, label or fragment in the uint32 arrays below; no real
// index can reach the maximum.
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// Packs a directed edge into one sortable key, from in the high half and to in the low half: (3,
// 7) gives 3 << 32 | 7, and swapping the halves gives the reverse edge.
constexpr std::uint64_t edgeKey(std::uint32_t from, std::uint32_t to)
{
    return (std::uint64_t{from} << 32) | to;
}

// Disjoint sets of numbers, each named by its smallest member's root.
struct Partition {
    std::vector<std::uint32_t> parent;

    // Every number starts as its own set.
    explicit Partition(std::size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0u); }

    // Path halving: each step points x at its grandparent. For the chain 3→2→1→0, find(3) sets
    // parent[3] to 1, then parent[1] stays 0, and it returns 0.
    std::uint32_t find(std::uint32_t x)
    {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }

    // The larger root is hung under the smaller, so each set's root is always its smallest member.
    void unite(std::uint32_t a, std::uint32_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

// Axis-aligned bounds of triangle t's three corners.
Box triangleBox(const OperandMesh& mesh, std::size_t t)
{
    const Corners& c = mesh.triangles[t];
    const auto& a = mesh.points[c[0]];
    const auto& b = mesh.points[c[1]];
    const auto& d = mesh.points[c[2]];
    return Box{{std::min({a[0], b[0], d[0]}), std::min({a[1], b[1], d[1]}), std::min({a[2], b[2], d[2]})},
               {std::max({a[0], b[0], d[0]}), std::max({a[1], b[1], d[1]}), std::max({a[2], b[2], d[2]})}};
}

Box meshBox(const OperandMesh& mesh)
{
    // Seeded from triangle 0 and then widened by every point, so the mesh must have at least one
    // triangle.
    Box bounds = triangleBox(mesh, 0);
    for (const auto& p : mesh.points) {
        bounds.min = {std::min(bounds.min.x, p[0]), std::min(bounds.min.y, p[1]), std::min(bounds.min.z, p[2])};
        bounds.max = {std::max(bounds.max.x, p[0]), std::max(bounds.max.y, p[1]), std::max(bounds.max.z, p[2])};
    }
    return bounds;
}

// Marks the candidates of both operands: the triangles whose boxes overlap a triangle
// box of the other operand (touching, and 1e-9 apart, count).
void markCandidates(const OperandMesh& a, const OperandMesh& b, std::vector<char>& candidateA,
                    std::vector<char>& candidateB)
{
    // Every flag starts at zero, so meshes whose bounds do not overlap have no candidates at all.
    candidateA.assign(a.triangles.size(), 0);
    candidateB.assign(b.triangles.size(), 0);
    const Box boundsA = meshBox(a);
    const Box boundsB = meshBox(b);
    if (!boxesOverlap(boundsA, boundsB))
        return;
    // The triangles of each near the other's bounds, A's in group 0 and B's in group 1,
    // joined across the groups.
    std::vector<Box> boxes;
    std::vector<std::uint32_t> triangleOf;
    for (std::size_t t = 0; t < a.triangles.size(); ++t) {
        const Box box = triangleBox(a, t);
        if (boxesOverlap(box, boundsB)) {
            boxes.push_back(box);
            triangleOf.push_back(static_cast<std::uint32_t>(t));
        }
    }
    // Boxes below nearA are A's and the rest are B's; the group function passed to the join relies
    // on this split.
    const auto nearA = static_cast<std::uint32_t>(boxes.size());
    for (std::size_t t = 0; t < b.triangles.size(); ++t) {
        const Box box = triangleBox(b, t);
        if (boxesOverlap(box, boundsA)) {
            boxes.push_back(box);
            triangleOf.push_back(static_cast<std::uint32_t>(t));
        }
    }
    // With either group empty, no pair can cross the groups.
    if (nearA == 0 || nearA == boxes.size())
        return;
    BoxSelfJoin join(
        boxes.size(), [&boxes](std::size_t k) { return boxes[k]; },
        [nearA](std::size_t k) { return k < nearA ? 0u : 1u; });
    join.forEachPairAcrossGroups([&](std::uint32_t k, std::uint32_t l) {
        // The join can report pairs whose boxes do not overlap exactly; those are skipped here.
        if (!boxesOverlap(boxes[k], boxes[l]))
            return true; // apart by less than the join's rounding
        // A's boxes were pushed first, so the smaller index of a cross-group pair is A's and the
        // larger is B's.
        const std::uint32_t fromA = std::min(k, l);
        const std::uint32_t fromB = std::max(k, l);
        candidateA[triangleOf[fromA]] = 1;
        candidateB[triangleOf[fromB]] = 1;
        return true;
    });
}

// An operand's candidates as an open exact mesh. A vertex where candidates meet only at
// the corner (two fans) becomes one patch vertex per fan: the other operand does not come
// near it, so the split is never seen.
struct Patch {
    PatchMesh mesh;
    // Parallel to the patch vertices built here, indexed by patch vertex index.
    std::vector<std::uint32_t> originalOf; // the operand's vertex of each vertex built
    // Surface_mesh appends new vertices, so every index at or above this count was added by
    // corefine.
    std::uint32_t builtVertices = 0;       // vertices from here on were made by the corefinement
    // Set by corefine through edge_is_constrained_map on the edges of the intersection curve;
    // false elsewhere.
    PatchMesh::Property_map<PatchEdge, bool> onCurve;
};

bool buildPatch(const OperandMesh& operand, const OperandTopology& topology, const std::vector<char>& candidate,
                Patch& patch)
{
    std::vector<std::uint32_t> faces;
    // Maps an operand triangle to its patch face index, or none when it is not a candidate.
    std::vector<std::uint32_t> positionOf(operand.triangles.size(), none);
    for (std::size_t t = 0; t < operand.triangles.size(); ++t)
        if (candidate[t] != 0) {
            positionOf[t] = static_cast<std::uint32_t>(faces.size());
            faces.push_back(static_cast<std::uint32_t>(t));
        }
    // Corners of neighbouring candidates that name the same vertex belong to one fan.
    Partition fans(3 * faces.size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
        const Corners& corners = operand.triangles[faces[k]];
        for (int edge = 0; edge < 3; ++edge) {
            const std::uint32_t neighbour = topology.across[faces[k]][edge];
            if (positionOf[neighbour] == none)
                continue;
            const Corners& other = operand.triangles[neighbour];
            // Edge e runs from corner e to corner (e + 1) % 3; for edge 2 these are corners 2 and
            // 0, and both lie on the neighbour too.
            for (const int end : {edge, (edge + 1) % 3}) {
                // The neighbour's corner holding the same vertex; corner 2 is taken when neither 0
                // nor 1 matches.
                const int corner = other[0] == corners[end] ? 0 : other[1] == corners[end] ? 1 : 2;
                fans.unite(static_cast<std::uint32_t>(3 * k + end),
                           static_cast<std::uint32_t>(3 * positionOf[neighbour] + corner));
            }
        }
    }
    // One patch vertex is made for each fan at its first corner, so a vertex joined only at a
    // point becomes two patch vertices.
    std::vector<std::uint32_t> vertexOfFan(3 * faces.size(), none);
    patch.mesh.reserve(static_cast<PatchMesh::size_type>(faces.size()),
                       static_cast<PatchMesh::size_type>(2 * faces.size()),
                       static_cast<PatchMesh::size_type>(faces.size()));
    for (std::size_t k = 0; k < faces.size(); ++k) {
        PatchVertex corners[3];
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t fan = fans.find(static_cast<std::uint32_t>(3 * k + corner));
            if (vertexOfFan[fan] == none) {
                const std::uint32_t original = operand.triangles[faces[k]][corner];
                const auto& p = operand.points[original];
                // On this fresh mesh add_vertex hands out 0, 1, 2 and so on, which keeps the
                // stored index and originalOf in step.
                vertexOfFan[fan] = static_cast<std::uint32_t>(patch.mesh.add_vertex(Point3(p[0], p[1], p[2])));
                patch.originalOf.push_back(original);
            }
            corners[corner] = PatchVertex(vertexOfFan[fan]);
        }
        // Surface_mesh refuses a face that would break its halfedge structure; the caller then
        // returns Undecided.
        if (patch.mesh.add_face(corners[0], corners[1], corners[2]) == PatchMesh::null_face())
            return false;
    }
    patch.builtVertices = static_cast<std::uint32_t>(patch.originalOf.size());
    // Created only after all faces exist, with every edge starting off the curve.
    patch.onCurve = patch.mesh.add_property_map<PatchEdge, bool>("e:on_curve", false).first;
    return true;
}

// Where a region lies with respect to the other operand.
enum class RegionSide : std::uint8_t { Outside, Inside, OnFacingSame, OnFacingOpposite };

// An operand after the corefinement. Vertex numbers below the operand's vertex count are
// its own vertices; the ones above are made by the corefinement, newPoints in order.
struct RefinedOperand {
    // Numbers below this are the operand's own vertices; numbers from it on index newPoints.
    std::uint32_t vertexCount = 0; // the operand's own
    std::vector<Point3> newPoints;
    // Candidates get none here because their place is taken by patchTriangles.
    std::vector<std::uint32_t> untouchedRegion; // of each operand triangle; none for candidates
    std::vector<Corners> patchTriangles;
    std::vector<std::uint32_t> patchRegion;
    std::uint32_t regionCount = 0;
    // The first triangle met in each region; classifyRegions locates its centroid for the whole
    // region.
    std::vector<std::pair<bool, std::uint32_t>> representative; // (a patch triangle?, number) of each region
    // Both ends of every curve edge plus every corefinement-made vertex.
    std::vector<std::uint32_t> curveVertices;                   // sorted, unique
    // One entry per region, filled by classifyRegions.
    std::vector<RegionSide> side;

    std::uint32_t totalVertices() const { return vertexCount + static_cast<std::uint32_t>(newPoints.size()); }

    // Own vertices are read from the operand's doubles; made vertices come exactly from newPoints.
    Point3 point(const OperandMesh& operand, std::uint32_t v) const
    {
        if (v < vertexCount) {
            const auto& p = operand.points[v];
            return Point3(p[0], p[1], p[2]);
        }
        return newPoints[v - vertexCount];
    }
};

// Numbers the refined operand's vertices and triangles and splits it into regions.
void refineOperand(const OperandMesh& operand, const OperandTopology& topology, const std::vector<char>& candidate,
                   const Patch* patch, RefinedOperand& refined)
{
    const std::size_t triangleCount = operand.triangles.size();
    refined.vertexCount = static_cast<std::uint32_t>(operand.points.size());
    // One label counter for both passes: patch labels come first, untouched labels follow.
    std::uint32_t labels = 0;

    // Regions inside the patch: across edges off the curve.
    std::vector<std::uint32_t> patchLabel;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> borderFaces; // (operand edge, patch face)
    if (patch != nullptr) {
        const PatchMesh& mesh = patch->mesh;
        // Built vertices fold back to their operand vertex, so split fans merge again; made
        // vertices follow on. With 100 operand points and 40 built vertices, patch vertex 43
        // becomes 103.
        auto vertexNumber = [&](PatchVertex v) {
            return v.idx() < patch->builtVertices ? patch->originalOf[v.idx()]
                                                  : refined.vertexCount + (v.idx() - patch->builtVertices);
        };
        // Taken in index order, matching the numbering in vertexNumber.
        for (std::uint32_t v = patch->builtVertices; v < mesh.number_of_vertices(); ++v)
            refined.newPoints.push_back(mesh.point(PatchVertex(v)));
        const std::size_t faceCount = mesh.number_of_faces();
        refined.patchTriangles.resize(faceCount);
        for (const PatchFace f : mesh.faces()) {
            const auto h = mesh.halfedge(f);
            // Source of h, its target, then the next target keep the face's winding.
            refined.patchTriangles[f.idx()] = {vertexNumber(mesh.source(h)), vertexNumber(mesh.target(h)),
                                               vertexNumber(mesh.target(mesh.next(h)))};
        }
        patchLabel.assign(faceCount, none);
        std::vector<PatchFace> stack;
        // Flood fill over faces, crossing only edges that are neither border nor curve.
        for (const PatchFace seed : mesh.faces()) {
            if (patchLabel[seed.idx()] != none)
                continue;
            const std::uint32_t label = labels++;
            patchLabel[seed.idx()] = label;
            stack.push_back(seed);
            while (!stack.empty()) {
                const PatchFace f = stack.back();
                stack.pop_back();
                for (const auto h : CGAL::halfedges_around_face(mesh.halfedge(f), mesh)) {
                    const auto across = mesh.opposite(h);
                    if (mesh.is_border(across)) {
                        // Border halfedges are recorded with their directed operand edge, which is
                        // how untouched regions are met later.
                        borderFaces.emplace_back(edgeKey(vertexNumber(mesh.source(h)), vertexNumber(mesh.target(h))),
                                                 static_cast<std::uint32_t>(f.idx()));
                        continue;
                    }
                    if (patch->onCurve[mesh.edge(h)])
                        continue;
                    const PatchFace g = mesh.face(across);
                    if (patchLabel[g.idx()] == none) {
                        patchLabel[g.idx()] = label;
                        stack.push_back(g);
                    }
                }
            }
        }
        // Sorted so the lookup below can use lower_bound.
        std::sort(borderFaces.begin(), borderFaces.end());
        for (const PatchEdge e : mesh.edges())
            if (patch->onCurve[e]) {
                refined.curveVertices.push_back(vertexNumber(mesh.vertex(e, 0)));
                refined.curveVertices.push_back(vertexNumber(mesh.vertex(e, 1)));
            }
        for (std::uint32_t k = 0; k < refined.newPoints.size(); ++k)
            refined.curveVertices.push_back(refined.vertexCount + k);
        std::sort(refined.curveVertices.begin(), refined.curveVertices.end());
        refined.curveVertices.erase(std::unique(refined.curveVertices.begin(), refined.curveVertices.end()),
                                    refined.curveVertices.end());
    }
    // Never read after this point.
    const std::uint32_t patchLabels = labels;

    // Regions outside the patch: across the operand's own edges.
    std::vector<std::uint32_t> untouchedLabel(triangleCount, none);
    std::vector<std::uint32_t> stack;
    // A second flood fill over non-candidate triangles, crossing the operand's own edges.
    for (std::size_t seed = 0; seed < triangleCount; ++seed) {
        if (candidate[seed] != 0 || untouchedLabel[seed] != none)
            continue;
        const std::uint32_t label = labels++;
        untouchedLabel[seed] = label;
        stack.push_back(static_cast<std::uint32_t>(seed));
        while (!stack.empty()) {
            const std::uint32_t t = stack.back();
            stack.pop_back();
            for (const std::uint32_t g : topology.across[t])
                if (candidate[g] == 0 && untouchedLabel[g] == none) {
                    untouchedLabel[g] = label;
                    stack.push_back(g);
                }
        }
    }

    // The two kinds meet across the patch's border, whose edges the corefinement kept.
    Partition regions(labels);
    if (patch != nullptr) {
        for (std::size_t t = 0; t < triangleCount; ++t) {
            if (candidate[t] == 0)
                continue;
            const Corners& corners = operand.triangles[t];
            for (int edge = 0; edge < 3; ++edge) {
                const std::uint32_t g = topology.across[t][edge];
                if (candidate[g] != 0)
                    continue;
                // The candidate's own directed edge, the same direction the patch face's border
                // halfedge has.
                const std::uint64_t key = edgeKey(corners[edge], corners[(edge + 1) % 3]);
                // Pairing the key with 0 finds the first entry for that edge.
                const auto found =
                    std::lower_bound(borderFaces.begin(), borderFaces.end(), std::make_pair(key, std::uint32_t{0}));
                MORVANE_INVARIANT(found != borderFaces.end() && found->first == key);
                regions.unite(patchLabel[found->second], untouchedLabel[g]);
            }
        }
    }
    // Region numbers go out in order of first use: untouched triangles in operand order, then
    // patch faces.
    std::vector<std::uint32_t> regionOfRoot(labels, none);
    auto regionOf = [&](std::uint32_t label, bool inPatch, std::uint32_t number) {
        const std::uint32_t root = regions.find(label);
        if (regionOfRoot[root] == none) {
            regionOfRoot[root] = refined.regionCount++;
            refined.representative.emplace_back(inPatch, number);
        }
        return regionOfRoot[root];
    };
    refined.untouchedRegion.assign(triangleCount, none);
    for (std::size_t t = 0; t < triangleCount; ++t)
        if (untouchedLabel[t] != none)
            refined.untouchedRegion[t] = regionOf(untouchedLabel[t], false, static_cast<std::uint32_t>(t));
    refined.patchRegion.resize(refined.patchTriangles.size());
    for (std::size_t f = 0; f < refined.patchTriangles.size(); ++f)
        refined.patchRegion[f] = regionOf(patchLabel[f], true, static_cast<std::uint32_t>(f));
    (void)patchLabels;
}

// Decides each region of `refined` against the other operand. False when a point could
// not be located.
bool classifyRegions(const OperandMesh& operand, RefinedOperand& refined, const OperandMesh& other)
{
    // Locates points against the other operand.
    SolidLocator locator(other);
    refined.side.resize(refined.regionCount);
    for (std::uint32_t region = 0; region < refined.regionCount; ++region) {
        const auto [inPatch, number] = refined.representative[region];
        const Corners& corners = inPatch ? refined.patchTriangles[number] : operand.triangles[number];
        const Point3 a = refined.point(operand, corners[0]);
        const Point3 b = refined.point(operand, corners[1]);
        const Point3 c = refined.point(operand, corners[2]);
        // Rays leave the triangle along the axis nearest its normal.
        const auto approximateNormal = CGAL::approx(CGAL::normal(a, b, c));
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (CGAL::abs(approximateNormal[k]).sup() > CGAL::abs(approximateNormal[axis]).sup())
                axis = k;
        const auto location = locator.locate(CGAL::centroid(a, b, c), axis);
        // A location that fails leaves the whole operand undecided.
        if (!location)
            return false;
        switch (location->side) {
        case SolidSide::Outside:
            refined.side[region] = RegionSide::Outside;
            break;
        case SolidSide::Inside:
            refined.side[region] = RegionSide::Inside;
            break;
        case SolidSide::OnSurface: {
            // The region lies in the other surface: the same plane there, facing one way.
            const Corners& holder = other.triangles[location->triangle];
            const auto& p = other.points[holder[0]];
            const auto& q = other.points[holder[1]];
            const auto& r = other.points[holder[2]];
            const auto normal =
                CGAL::normal(Point3(p[0], p[1], p[2]), Point3(q[0], q[1], q[2]), Point3(r[0], r[1], r[2]));
            // Sign of the dot product of the two normals; zero or negative counts as facing
            // opposite.
            const int facing = CGAL::sign(CGAL::scalar_product(CGAL::normal(a, b, c), normal));
            refined.side[region] = facing > 0 ? RegionSide::OnFacingSame : RegionSide::OnFacingOpposite;
            break;
        }
        }
    }
    return true;
}

// Union keeps outside plus same-facing overlap, intersection keeps inside plus same-facing
// overlap, difference keeps outside plus opposite-facing overlap.
bool keepsSource(RegionSide side, BooleanPreset preset)
{
    switch (preset) {
    case BooleanPreset::Union:
        return side == RegionSide::Outside || side == RegionSide::OnFacingSame;
    case BooleanPreset::Intersection:
        return side == RegionSide::Inside || side == RegionSide::OnFacingSame;
    case BooleanPreset::Difference:
        return side == RegionSide::Outside || side == RegionSide::OnFacingOpposite;
    }
    // Reached only for a preset value none of the cases name.
    return false;
}

// The cut mesh's copy of a coplanar overlap is never kept: the source's stands for both.
bool keepsCut(RegionSide side, BooleanPreset preset)
{
    // Union keeps B's outside; every other preset keeps B's inside.
    return preset == BooleanPreset::Union ? side == RegionSide::Outside : side == RegionSide::Inside;
}

// Matches the curve vertices of B with those of A holding the same exact point.
std::vector<std::pair<std::uint32_t, std::uint32_t>> matchCurveVertices(const OperandMesh& a,
                                                                        const RefinedOperand& refinedA,
                                                                        const OperandMesh& b,
                                                                        const RefinedOperand& refinedB)
{
    using Entry = std::pair<Point3, std::uint32_t>;
    // Pairs each curve vertex with its exact point, sorted by x, then y, then z.
    auto sortedPoints = [](const OperandMesh& operand, const RefinedOperand& refined) {
        std::vector<Entry> entries;
        entries.reserve(refined.curveVertices.size());
        for (const std::uint32_t v : refined.curveVertices)
            entries.emplace_back(refined.point(operand, v), v);
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& l, const Entry& r) { return CGAL::compare_xyz(l.first, r.first) == CGAL::SMALLER; });
        return entries;
    };
    std::vector<Entry> fromA;
    std::vector<Entry> fromB;
    // Each lambda writes only its own vector.
    runSideBySide([&] { fromA = sortedPoints(a, refinedA); }, [&] { fromB = sortedPoints(b, refinedB); });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> matches; // (vertex of B, vertex of A)
    std::size_t i = 0;
    std::size_t j = 0;
    // A merge walk over the two sorted lists: the smaller point advances, and equal points are
    // paired and both advance.
    while (i < fromA.size() && j < fromB.size()) {
        const auto order = CGAL::compare_xyz(fromA[i].first, fromB[j].first);
        if (order == CGAL::SMALLER)
            ++i;
        else if (order == CGAL::LARGER)
            ++j;
        else
            matches.emplace_back(fromB[j++].second, fromA[i++].second);
    }
    return matches;
}

} // namespace

LocalOutcome computeLocalBoolean(const OperandMesh& source, const OperandMesh& cut, BooleanPreset preset,
                                 std::vector<Fragment>& fragments)
{
    const OperandMesh& a = source;
    const OperandMesh& b = cut;
    OperandTopology topologyA;
    OperandTopology topologyB;
    bool cuttableA = false;
    bool cuttableB = false;
    // Each check also fills that operand's topology, which buildPatch and refineOperand read.
    runSideBySide([&] { cuttableA = checkCuttableOperand(a, topologyA); },
                  [&] { cuttableB = checkCuttableOperand(b, topologyB); });
    if (!cuttableA || !cuttableB)
        return LocalOutcome::NotCuttable;

    std::vector<char> candidateA;
    std::vector<char> candidateB;
    markCandidates(a, b, candidateA, candidateB);
    // Candidates are always flagged in cross pairs, so A has one exactly when B has one.
    const bool meet = std::find(candidateA.begin(), candidateA.end(), 1) != candidateA.end();

    // Only the patches are corefined; operands whose boxes never meet build no exact mesh.
    Patch patchA;
    Patch patchB;
    if (meet) {
        bool builtA = false;
        bool builtB = false;
        // Either patch failing to build leaves the Boolean undecided.
        runSideBySide([&] { builtA = buildPatch(a, topologyA, candidateA, patchA); },
                      [&] { builtB = buildPatch(b, topologyB, candidateB, patchB); });
        if (!builtA || !builtB)
            return LocalOutcome::Undecided;
        // Both patches are cut along their intersection, and the curve edges are marked in
        // onCurve.
        PMP::corefine(patchA.mesh, patchB.mesh, CGAL::parameters::edge_is_constrained_map(patchA.onCurve),
                      CGAL::parameters::edge_is_constrained_map(patchB.onCurve));
    }
    RefinedOperand refinedA;
    RefinedOperand refinedB;
    bool decidedA = false;
    bool decidedB = false;
    runSideBySide(
        [&] {
            // Without a meeting, no triangle is a candidate and the regions are the operand's
            // connected components.
            refineOperand(a, topologyA, candidateA, meet ? &patchA : nullptr, refinedA);
            decidedA = classifyRegions(a, refinedA, b);
        },
        [&] {
            refineOperand(b, topologyB, candidateB, meet ? &patchB : nullptr, refinedB);
            decidedB = classifyRegions(b, refinedB, a);
        });
    if (!decidedA || !decidedB)
        return LocalOutcome::Undecided;
    // What only the regions needed goes before the result is built.
    topologyA = {};
    topologyB = {};
    releaseStorage(candidateA);
    releaseStorage(candidateB);
    patchA.mesh.clear();
    patchB.mesh.clear();

    // One numbering for the result: A's vertices, then B's, B's curve vertices merged
    // into A's.
    const std::uint32_t verticesA = refinedA.totalVertices();
    std::vector<std::uint32_t> vertexOfB(refinedB.totalVertices());
    for (std::uint32_t v = 0; v < vertexOfB.size(); ++v)
        vertexOfB[v] = verticesA + v;
    for (const auto& [vb, va] : matchCurveVertices(a, refinedA, b, refinedB))
        vertexOfB[vb] = va;
    // Counts B's numbers even when merged, so some numbers stay unused.
    const std::uint32_t totalVertices = verticesA + refinedB.totalVertices();
    std::vector<char> onCurve(totalVertices, 0);
    for (const std::uint32_t v : refinedA.curveVertices)
        onCurve[v] = 1;
    for (const std::uint32_t v : refinedB.curveVertices)
        onCurve[vertexOfB[v]] = 1;

    // The kept triangles, each with its region (B's numbered after A's), counted first so
    // that the arrays are made once at their size.
    auto keepA = [&](std::uint32_t region) { return keepsSource(refinedA.side[region], preset); };
    auto keepB = [&](std::uint32_t region) { return keepsCut(refinedB.side[region], preset); };
    std::size_t keptCount = 0;
    for (const std::uint32_t region : refinedA.untouchedRegion)
        keptCount += region != none && keepA(region) ? 1 : 0;
    for (const std::uint32_t region : refinedA.patchRegion)
        keptCount += keepA(region) ? 1 : 0;
    for (const std::uint32_t region : refinedB.untouchedRegion)
        keptCount += region != none && keepB(region) ? 1 : 0;
    for (const std::uint32_t region : refinedB.patchRegion)
        keptCount += keepB(region) ? 1 : 0;
    std::vector<Corners> triangles;
    std::vector<std::uint32_t> regionOfTriangle;
    triangles.reserve(keptCount);
    regionOfTriangle.reserve(keptCount);
    // For a difference, B's kept inside is flipped by swapping two corners so that it faces into
    // the result.
    const bool reverseB = preset == BooleanPreset::Difference;
    auto addB = [&](const Corners& corners, std::uint32_t region) {
        Corners mapped{vertexOfB[corners[0]], vertexOfB[corners[1]], vertexOfB[corners[2]]};
        if (reverseB)
            std::swap(mapped[1], mapped[2]);
        triangles.push_back(mapped);
        // B's regions are numbered after A's in one shared region space.
        regionOfTriangle.push_back(refinedA.regionCount + region);
    };
    // The triangles are added as A untouched, A patch, B untouched, then B patch.
    for (std::size_t t = 0; t < a.triangles.size(); ++t) {
        const std::uint32_t region = refinedA.untouchedRegion[t];
        if (region != none && keepA(region)) {
            triangles.push_back(a.triangles[t]);
            regionOfTriangle.push_back(region);
        }
    }
    for (std::size_t f = 0; f < refinedA.patchTriangles.size(); ++f)
        if (keepA(refinedA.patchRegion[f])) {
            triangles.push_back(refinedA.patchTriangles[f]);
            regionOfTriangle.push_back(refinedA.patchRegion[f]);
        }
    for (std::size_t t = 0; t < b.triangles.size(); ++t) {
        const std::uint32_t region = refinedB.untouchedRegion[t];
        if (region != none && keepB(region))
            addB(b.triangles[t], region);
    }
    for (std::size_t f = 0; f < refinedB.patchTriangles.size(); ++f)
        if (keepB(refinedB.patchRegion[f]))
            addB(refinedB.patchTriangles[f], refinedB.patchRegion[f]);

    // Frees the region arrays now that triangles and regionOfTriangle hold what they carried.
    for (RefinedOperand* refined : {&refinedA, &refinedB}) {
        releaseStorage(refined->untouchedRegion);
        releaseStorage(refined->patchRegion);
        releaseStorage(refined->patchTriangles);
    }

    // Edges off the curve join two triangles of one region. Along the curve every edge
    // must be used once each way, or the result would not be a manifold; the regions it
    // joins form the fragments.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> curveEdges;
    // Collects every directed edge whose two ends are curve vertices, with its triangle.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Corners& corners = triangles[t];
        for (int edge = 0; edge < 3; ++edge) {
            const std::uint32_t from = corners[edge];
            const std::uint32_t to = corners[(edge + 1) % 3];
            if (onCurve[from] != 0 && onCurve[to] != 0)
                curveEdges.emplace_back(edgeKey(from, to), static_cast<std::uint32_t>(t));
        }
    }
    std::sort(curveEdges.begin(), curveEdges.end());
    Partition shells(refinedA.regionCount + refinedB.regionCount);
    for (std::size_t i = 0; i < curveEdges.size(); ++i) {
        const std::uint64_t key = curveEdges[i].first;
        // After sorting, the same directed edge appearing twice means it is used twice one way.
        if (i + 1 < curveEdges.size() && curveEdges[i + 1].first == key)
            return LocalOutcome::NotCuttable;
        // Swaps the halves: (3, 7) becomes (7, 3).
        const std::uint64_t reverse = (key << 32) | (key >> 32);
        const auto found = std::lower_bound(curveEdges.begin(), curveEdges.end(), std::make_pair(reverse, 0u));
        if (found == curveEdges.end() || found->first != reverse)
            return LocalOutcome::NotCuttable;
        // The triangles on both sides of a curve edge join one shell.
        shells.unite(regionOfTriangle[curveEdges[i].second], regionOfTriangle[found->second]);
    }

    // Fragments: the triangles of each shell, their vertices numbered in order of use.
    releaseStorage(curveEdges);
    releaseStorage(onCurve);
    // Fragments are numbered in order of their first triangle.
    std::vector<std::uint32_t> fragmentOfRoot(shells.parent.size(), none);
    // The region of each triangle becomes its fragment, in place.
    std::vector<std::uint32_t>& fragmentOfTriangle = regionOfTriangle;
    std::uint32_t fragmentCount = 0;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const std::uint32_t root = shells.find(regionOfTriangle[t]);
        if (fragmentOfRoot[root] == none)
            fragmentOfRoot[root] = fragmentCount++;
        fragmentOfTriangle[t] = fragmentOfRoot[root];
    }
    // A counting sort: after the prefix sums, fragment f's triangles fill byFragment from
    // firstOf[f] up to firstOf[f + 1].
    std::vector<std::uint32_t> firstOf(fragmentCount + 1, 0);
    for (const std::uint32_t fragment : fragmentOfTriangle)
        ++firstOf[fragment + 1];
    for (std::uint32_t f = 0; f < fragmentCount; ++f)
        firstOf[f + 1] += firstOf[f];
    std::vector<std::uint32_t> byFragment(triangles.size());
    {
        std::vector<std::uint32_t> next(firstOf.begin(), firstOf.end() - 1);
        for (std::size_t t = 0; t < triangles.size(); ++t)
            byFragment[next[fragmentOfTriangle[t]]++] = static_cast<std::uint32_t>(t);
    }
    releaseStorage(fragmentOfTriangle);
    // Own points are copied as given; corefinement-made points are rounded from the exact values
    // by nearestPoint.
    auto coordinatesOf = [&](std::uint32_t v) {
        if (v < a.points.size())
            return a.points[v];
        if (v < verticesA)
            return nearestPoint(refinedA.newPoints[v - a.points.size()]);
        const std::uint32_t vb = v - verticesA;
        if (vb < b.points.size())
            return b.points[vb];
        return nearestPoint(refinedB.newPoints[vb - b.points.size()]);
    };
    std::vector<Fragment> built(fragmentCount);
    // The counting pass stamps with fragmentCount + f and the emitting pass with f, so neither
    // pass sees marks left by the other or by another fragment.
    std::vector<std::uint32_t> stamp(totalVertices, none);
    std::vector<std::uint32_t> localIndex(totalVertices, 0);
    for (std::uint32_t f = 0; f < fragmentCount; ++f) {
        Fragment& fragment = built[f];
        // Its vertices counted first (stamped with fragmentCount + f), so that its
        // arrays are made once at their size.
        std::size_t vertexCount = 0;
        for (std::uint32_t i = firstOf[f]; i < firstOf[f + 1]; ++i)
            for (const std::uint32_t v : triangles[byFragment[i]])
                if (stamp[v] != fragmentCount + f) {
                    stamp[v] = fragmentCount + f;
                    ++vertexCount;
                }
        fragment.coordinates.reserve(3 * vertexCount);
        fragment.triangles.reserve(3 * std::size_t{firstOf[f + 1] - firstOf[f]});
        for (std::uint32_t i = firstOf[f]; i < firstOf[f + 1]; ++i)
            for (const std::uint32_t v : triangles[byFragment[i]]) {
                // First use of v in this fragment: it gets the next local index and its
                // coordinates.
                if (stamp[v] != f) {
                    stamp[v] = f;
                    localIndex[v] = static_cast<std::uint32_t>(fragment.vertexCount());
                    const std::array<double, 3> p = coordinatesOf(v);
                    fragment.coordinates.insert(fragment.coordinates.end(), p.begin(), p.end());
                }
                // Each triangle is written with local indices, keeping its winding.
                fragment.triangles.push_back(localIndex[v]);
            }
    }
    // Only the fragments go on to be finished.
    releaseStorage(triangles);
    releaseStorage(byFragment);
    releaseStorage(stamp);
    releaseStorage(localIndex);
    releaseStorage(vertexOfB);
    refinedA = {};
    refinedB = {};
    // Rounding slivers are cleaned from the local triangulation, which is the same exact
    // surface as the whole mesh's; where a cut face holds cocircular points it may be
    // triangulated another way, and the clean-up then moves other vertices by no more
    // than rounding does.
    fragments = finishFragments(std::move(built));
    // Reached only once every curve edge has been matched with its reverse.
    return LocalOutcome::Done;
}

} // namespace ZedirOruveved::Engine
