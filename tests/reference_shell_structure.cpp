// The shell structure as it was first written, kept to cross-check the fast one: CGAL
// surface meshes per shell, Side_of_triangle_mesh for nesting, box_self_intersection_d
// with CGAL's exact triangle test for touching, does_bound_a_volume on the whole mesh.
#include "reference_shell_structure.h"

#include "geometry/invariant.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/box_intersection_d.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

namespace ZedirOruveved::TestReference {

namespace {

// Exact predicates on the double coordinates as they stand: every yes/no below is exact.
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
using TriangleBox = CGAL::Box_intersection_d::Box_with_info_d<double, 3, std::uint32_t>;
namespace PMP = CGAL::Polygon_mesh_processing;

Kernel::Point_3 toKernel(const Point& p)
{
    return {p.x, p.y, p.z};
}

// Union-find over triangles, joined across shared edges.
struct TriangleSets {
    std::vector<std::uint32_t> parent;
    explicit TriangleSets(std::size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0u); }
    std::uint32_t root(std::uint32_t t)
    {
        while (parent[t] != t) {
            parent[t] = parent[parent[t]];
            t = parent[t];
        }
        return t;
    }
    void join(std::uint32_t a, std::uint32_t b) { parent[root(a)] = root(b); }
};

// One undirected edge of one triangle; `forward` when the triangle runs from the smaller
// vertex to the larger.
struct EdgeUse {
    std::uint64_t key;
    std::uint32_t triangle;
    bool forward;
};

// Shells by edge connection, the analysis's notion of a component, numbered by their
// earliest triangle; an edge shared by exactly two triangles run the same way makes its
// shell inconsistently oriented.
void splitShells(const PrintMesh& mesh, ShellStructure& structure)
{
    const std::size_t count = mesh.triangles.size();
    std::vector<EdgeUse> uses;
    uses.reserve(3 * count);
    for (std::uint32_t t = 0; t < count; ++t) {
        const Triangle& triangle = mesh.triangles[t];
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t from = triangle[corner];
            const std::uint32_t to = triangle[(corner + 1) % 3];
            const std::uint32_t low = std::min(from, to);
            const std::uint32_t high = std::max(from, to);
            uses.push_back({(std::uint64_t{low} << 32) | high, t, from < to});
        }
    }
    std::sort(uses.begin(), uses.end(), [](const EdgeUse& a, const EdgeUse& b) {
        return a.key != b.key ? a.key < b.key : a.triangle < b.triangle;
    });
    TriangleSets sets(count);
    std::vector<std::uint32_t> sameWay; // triangles on a consistently-run pair
    for (std::size_t begin = 0; begin < uses.size();) {
        std::size_t end = begin + 1;
        while (end < uses.size() && uses[end].key == uses[begin].key) {
            sets.join(uses[begin].triangle, uses[end].triangle);
            ++end;
        }
        if (end - begin == 2 && uses[begin].forward == uses[begin + 1].forward)
            sameWay.push_back(uses[begin].triangle);
        begin = end;
    }

    structure.shellOfTriangle.assign(count, 0);
    std::vector<std::uint32_t> shellOfRoot(count, UINT32_MAX);
    for (std::uint32_t t = 0; t < count; ++t) {
        std::uint32_t& shell = shellOfRoot[sets.root(t)];
        if (shell == UINT32_MAX) {
            shell = static_cast<std::uint32_t>(structure.shells.size());
            structure.shells.push_back(MeshShell{});
            structure.shells.back().firstTriangle = t;
        }
        structure.shellOfTriangle[t] = shell;
        ++structure.shells[shell].triangleCount;
    }
    for (const std::uint32_t t : sameWay)
        structure.shells[structure.shellOfTriangle[t]].orientationConsistent = false;
}

// Signed volumes measured from each shell's own first corner, which keeps the sums small
// for a shell far from the origin.
void measureShells(const PrintMesh& mesh, ShellStructure& structure)
{
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
        MeshShell& shell = structure.shells[structure.shellOfTriangle[t]];
        const Point& o = mesh.vertices[mesh.triangles[shell.firstTriangle][0]];
        const Triangle& triangle = mesh.triangles[t];
        const Point a{mesh.vertices[triangle[0]].x - o.x, mesh.vertices[triangle[0]].y - o.y,
                      mesh.vertices[triangle[0]].z - o.z};
        const Point b{mesh.vertices[triangle[1]].x - o.x, mesh.vertices[triangle[1]].y - o.y,
                      mesh.vertices[triangle[1]].z - o.z};
        const Point c{mesh.vertices[triangle[2]].x - o.x, mesh.vertices[triangle[2]].y - o.y,
                      mesh.vertices[triangle[2]].z - o.z};
        shell.signedVolume +=
            (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
}

Kernel::Triangle_3 kernelTriangle(const PrintMesh& mesh, std::uint32_t t)
{
    const Triangle& triangle = mesh.triangles[t];
    return {toKernel(mesh.vertices[triangle[0]]), toKernel(mesh.vertices[triangle[1]]),
            toKernel(mesh.vertices[triangle[2]])};
}

CGAL::Bbox_3 triangleBox(const PrintMesh& mesh, std::uint32_t t)
{
    const Triangle& triangle = mesh.triangles[t];
    CGAL::Bbox_3 box;
    for (const std::uint32_t v : triangle) {
        const Point& p = mesh.vertices[v];
        box += CGAL::Bbox_3(p.x, p.y, p.z, p.x, p.y, p.z);
    }
    return box;
}

// The first pair of shells, in (smaller, larger) order, that share a point: closed
// triangles of two shells whose boxes overlap are given the exact test.
void findTouchingShells(const PrintMesh& mesh, ShellStructure& structure)
{
    std::vector<TriangleBox> boxes;
    boxes.reserve(mesh.triangles.size());
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t)
        boxes.emplace_back(triangleBox(mesh, t), t);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> first;
    CGAL::box_self_intersection_d<CGAL::Sequential_tag>(
        boxes.begin(), boxes.end(), [&](const TriangleBox& a, const TriangleBox& b) {
            std::uint32_t shellA = structure.shellOfTriangle[a.info()];
            std::uint32_t shellB = structure.shellOfTriangle[b.info()];
            if (shellA == shellB)
                return;
            if (shellA > shellB)
                std::swap(shellA, shellB);
            if (first && *first <= std::pair(shellA, shellB))
                return; // an earlier pair is known already
            if (CGAL::do_intersect(kernelTriangle(mesh, a.info()), kernelTriangle(mesh, b.info())))
                first = std::pair(shellA, shellB);
        });
    if (first) {
        structure.touchingFirst = first->first + 1;
        structure.touchingSecond = first->second + 1;
    }
}

// One shell as a surface mesh, with only the vertices it uses.
void buildSurface(const PrintMesh& mesh, const ShellStructure& structure, std::optional<std::uint32_t> shell,
                  SurfaceMesh& surface)
{
    std::vector<SurfaceMesh::Vertex_index> vertexOf(mesh.vertices.size(), SurfaceMesh::null_vertex());
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
        if (shell && structure.shellOfTriangle[t] != *shell)
            continue;
        std::array<SurfaceMesh::Vertex_index, 3> corners;
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t v = mesh.triangles[t][corner];
            if (vertexOf[v] == SurfaceMesh::null_vertex())
                vertexOf[v] = surface.add_vertex(toKernel(mesh.vertices[v]));
            corners[corner] = vertexOf[v];
        }
        surface.add_face(corners[0], corners[1], corners[2]);
    }
}

// Each shell is judged from one of its vertices: shells that do not touch are either
// wholly inside another or wholly outside it. The enclosing shells of one shell form a
// chain, so its depth is their number and its parent the one among them one level up.
void nestShells(const PrintMesh& mesh, ShellStructure& structure)
{
    const std::size_t count = structure.shells.size();
    std::vector<CGAL::Bbox_3> shellBoxes(count);
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t)
        shellBoxes[structure.shellOfTriangle[t]] += triangleBox(mesh, t);

    std::vector<std::unique_ptr<SurfaceMesh>> surfaces(count);
    std::vector<std::unique_ptr<CGAL::Side_of_triangle_mesh<SurfaceMesh, Kernel>>> sides(count);
    std::vector<std::vector<std::uint32_t>> enclosing(count);
    for (std::uint32_t inner = 0; inner < count; ++inner) {
        const Point& probe = mesh.vertices[mesh.triangles[structure.shells[inner].firstTriangle][0]];
        const CGAL::Bbox_3 probeBox(probe.x, probe.y, probe.z, probe.x, probe.y, probe.z);
        for (std::uint32_t outer = 0; outer < count; ++outer) {
            if (outer == inner || !CGAL::do_overlap(shellBoxes[outer], probeBox))
                continue;
            if (!sides[outer]) {
                surfaces[outer] = std::make_unique<SurfaceMesh>();
                buildSurface(mesh, structure, outer, *surfaces[outer]);
                sides[outer] = std::make_unique<CGAL::Side_of_triangle_mesh<SurfaceMesh, Kernel>>(*surfaces[outer]);
            }
            const CGAL::Bounded_side side = (*sides[outer])(toKernel(probe));
            // A probe on another shell's surface means the two touch, which the touching
            // search has ruled out before nesting is asked.
            MORVANE_INVARIANT(side != CGAL::ON_BOUNDARY);
            if (side == CGAL::ON_BOUNDED_SIDE)
                enclosing[inner].push_back(outer);
        }
    }
    for (std::uint32_t inner = 0; inner < count; ++inner) {
        MeshShell& shell = structure.shells[inner];
        shell.depth = static_cast<std::uint32_t>(enclosing[inner].size());
        for (const std::uint32_t outer : enclosing[inner]) {
            if (enclosing[outer].size() + 1 == shell.depth)
                shell.parent = outer + 1;
        }
    }
}

bool fitButForSelfIntersections(const MeshAnalysisResult& analysis)
{
    return !analysis.resourceLimitExceeded && analysis.triangleCount > 0 && analysis.verticesFinite &&
           analysis.indicesValid && analysis.degenerateTriangles == 0 && analysis.duplicateTriangles == 0 &&
           analysis.boundaryEdges == 0 && analysis.nonManifoldEdges == 0 && analysis.nonManifoldVertices == 0;
}

// Every listed self-intersection joins two shells with coplanar triangles that turn
// opposite ways in their plane (CGAL's coherent in-plane orientation).
bool selfIntersectionsFaceToFace(const PrintMesh& mesh, const MeshAnalysisResult& analysis,
                                 const ShellStructure& structure)
{
    std::uint64_t listed = 0;
    for (const MeshIssue& issue : analysis.issues) {
        if (issue.kind != MeshIssueKind::SelfIntersection)
            continue;
        ++listed;
        const Kernel::Triangle_3 a = kernelTriangle(mesh, static_cast<std::uint32_t>(issue.first));
        const Kernel::Triangle_3 b = kernelTriangle(mesh, static_cast<std::uint32_t>(issue.second));
        if (structure.shellOfTriangle[issue.first] == structure.shellOfTriangle[issue.second])
            return false;
        for (int corner = 0; corner < 3; ++corner) {
            if (!CGAL::coplanar(a[0], a[1], a[2], b[corner]))
                return false;
        }
        const CGAL::Orientation turnA = CGAL::coplanar_orientation(a[0], a[1], a[2]);
        const CGAL::Orientation turnB = CGAL::coplanar_orientation(b[0], b[1], b[2]);
        if (turnA == CGAL::COLLINEAR || turnB == CGAL::COLLINEAR || turnA == turnB)
            return false;
    }
    return listed == analysis.selfIntersections;
}

} // namespace

ShellStructure referenceShells(const PrintMesh& mesh, const MeshAnalysisResult& analysis)
{
    ShellStructure structure;
    if (!analysis.indicesValid || mesh.triangles.empty())
        return structure;
    splitShells(mesh, structure);
    measureShells(mesh, structure);
    if (!fitButForSelfIntersections(analysis))
        return structure;
    if (analysis.selfIntersections != 0) {
        // Shells lying face on face touch; anything else crosses.
        if (structure.shells.size() < 2 || !selfIntersectionsFaceToFace(mesh, analysis, structure))
            return structure;
        findTouchingShells(mesh, structure);
        structure.nestingDecided = structure.touchingFirst != 0;
        structure.touchingFaceToFace = structure.nestingDecided;
        return structure;
    }
    structure.nestingDecided = true;
    findTouchingShells(mesh, structure);
    if (structure.touchingFirst != 0)
        return structure; // touching shells have no nesting to speak of
    nestShells(mesh, structure);
    SurfaceMesh whole;
    buildSurface(mesh, structure, std::nullopt, whole);
    structure.boundsVolume = PMP::does_bound_a_volume(whole);
    return structure;
}

} // namespace ZedirOruveved::TestReference
