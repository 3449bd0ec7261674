#include "shell_structure.h"

#include "geometry/box.h"
#include "geometry/box_self_join.h"
#include "geometry/invariant.h"
#include "geometry/vector_arithmetic.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace ZedirOruveved {

namespace {

// Exact predicates on the double coordinates as they stand: every yes/no below is exact.
// Only predicates are taken from CGAL; no structure is built over the mesh.
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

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
    // The uses bucketed by their smaller vertex (a counting sort), each bucket then put in
    // (key, triangle) order: the same order as one sort of them all, in linear time.
    const std::size_t count = mesh.triangles.size();
    std::vector<std::uint32_t> start(mesh.vertices.size() + 1, 0);
    for (const Triangle& triangle : mesh.triangles)
        for (int corner = 0; corner < 3; ++corner)
            ++start[std::size_t{std::min(triangle[corner], triangle[(corner + 1) % 3])} + 1];
    for (std::size_t v = 1; v < start.size(); ++v)
        start[v] += start[v - 1];
    std::vector<EdgeUse> uses(3 * count);
    {
        std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
        for (std::uint32_t t = 0; t < count; ++t) {
            const Triangle& triangle = mesh.triangles[t];
            for (int corner = 0; corner < 3; ++corner) {
                const std::uint32_t from = triangle[corner];
                const std::uint32_t to = triangle[(corner + 1) % 3];
                const std::uint32_t low = std::min(from, to);
                const std::uint32_t high = std::max(from, to);
                uses[cursor[low]++] = {(std::uint64_t{low} << 32) | high, t, from < to};
            }
        }
    }
    const auto before = [](const EdgeUse& a, const EdgeUse& b) {
        return a.key != b.key ? a.key < b.key : a.triangle < b.triangle;
    };
    for (std::size_t v = 0; v + 1 < start.size(); ++v)
        std::sort(uses.begin() + start[v], uses.begin() + start[v + 1], before);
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
        const Point a = difference(mesh.vertices[triangle[0]], o);
        const Point b = difference(mesh.vertices[triangle[1]], o);
        const Point c = difference(mesh.vertices[triangle[2]], o);
        shell.signedVolume += tripleProduct(a, b, c) / 6.0;
    }
}

Kernel::Triangle_3 kernelTriangle(const PrintMesh& mesh, std::uint32_t t)
{
    const Triangle& triangle = mesh.triangles[t];
    return {toKernel(mesh.vertices[triangle[0]]), toKernel(mesh.vertices[triangle[1]]),
            toKernel(mesh.vertices[triangle[2]])};
}

Box boxOfTriangle(const PrintMesh& mesh, std::uint32_t t)
{
    const Triangle& triangle = mesh.triangles[t];
    return triangleBox(mesh.vertices[triangle[0]], mesh.vertices[triangle[1]], mesh.vertices[triangle[2]]);
}

// The first pair of shells, in (smaller, larger) order, that share a point: closed
// triangles of two shells whose boxes overlap are given the exact test. The join skips
// every part of the tree that holds one shell only.
void findTouchingShells(const PrintMesh& mesh, ShellStructure& structure, BoxSelfJoin& join)
{
    std::optional<std::pair<std::uint32_t, std::uint32_t>> first;
    join.forEachPairAcrossGroups([&](std::uint32_t a, std::uint32_t b) {
        std::uint32_t shellA = structure.shellOfTriangle[a];
        std::uint32_t shellB = structure.shellOfTriangle[b];
        if (shellA > shellB)
            std::swap(shellA, shellB);
        if (first && *first <= std::pair(shellA, shellB))
            return true; // an earlier pair is known already
        if (CGAL::do_intersect(kernelTriangle(mesh, a), kernelTriangle(mesh, b)))
            first = std::pair(shellA, shellB);
        return true;
    });
    if (first) {
        structure.touchingFirst = first->first + 1;
        structure.touchingSecond = first->second + 1;
    }
}

// The side of the line a-b (in the plane of y and z) on which the probe p lies, moved by
// (0, e, e²) for an infinitely small e > 0: exact, and never 0 unless a and b coincide in
// the plane. The move puts the probe off every line of the projected mesh, so the ray
// along +x from it crosses no edge and no vertex, while its crossings with a closed
// surface keep the parity of the probe itself (the probe lies on no other shell).
int perturbedSide(const Point& a, const Point& b, const Point& p)
{
    const CGAL::Orientation side =
        CGAL::orientation(Kernel::Point_2(a.y, a.z), Kernel::Point_2(b.y, b.z), Kernel::Point_2(p.y, p.z));
    if (side != CGAL::COLLINEAR)
        return side == CGAL::LEFT_TURN ? 1 : -1;
    // (b.y - a.y)(e²) - (b.z - a.z)(e): the e term decides unless b.z = a.z.
    if (b.z != a.z)
        return b.z > a.z ? -1 : 1;
    if (b.y != a.y)
        return b.y > a.y ? 1 : -1;
    return 0;
}

// Whether the ray along +x from the (moved) probe crosses the triangle.
bool rayCrosses(const Point& a, const Point& b, const Point& c, const Point& probe)
{
    const int side = perturbedSide(a, b, probe);
    if (side == 0 || perturbedSide(b, c, probe) != side || perturbedSide(c, a, probe) != side)
        return false; // outside the projection, or a projection without area
    // Inside the projection, whose winding (side) is the sign of the normal's x; the
    // crossing lies ahead when the probe is on the plane's back along +x.
    const CGAL::Orientation height = CGAL::orientation(toKernel(a), toKernel(b), toKernel(c), toKernel(probe));
    // A probe on the plane and inside the triangle touches it, which the touching search
    // has ruled out before nesting is asked.
    MORVANE_INVARIANT(height != CGAL::COPLANAR);
    return (height == CGAL::POSITIVE ? 1 : -1) != side;
}

// Each shell is judged from one of its vertices: shells that do not touch are either
// wholly inside another or wholly outside it. One ray per shell, from that vertex along
// +x, is tested against the triangles of the other shells whose boxes it meets; an odd
// number of crossings with a shell puts the vertex inside it. The enclosing shells of one
// shell form a chain, so its depth is their number and its parent the one among them one
// level up.
void nestShells(const PrintMesh& mesh, ShellStructure& structure, const BoxSelfJoin& join)
{
    const std::size_t count = structure.shells.size();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    std::vector<std::uint64_t> crossings; // inner << 32 | outer, once per crossing
    for (std::uint32_t inner = 0; inner < count; ++inner) {
        const Point& probe = mesh.vertices[mesh.triangles[structure.shells[inner].firstTriangle][0]];
        const Box ray{probe, {infinity, probe.y, probe.z}};
        join.forEachOverlap(ray, [&](std::uint32_t t) {
            const std::uint32_t outer = structure.shellOfTriangle[t];
            if (outer == inner)
                return;
            const Triangle& triangle = mesh.triangles[t];
            if (rayCrosses(mesh.vertices[triangle[0]], mesh.vertices[triangle[1]], mesh.vertices[triangle[2]], probe))
                crossings.push_back(std::uint64_t{inner} << 32 | outer);
        });
    }
    std::sort(crossings.begin(), crossings.end());
    std::vector<std::vector<std::uint32_t>> enclosing(count);
    for (std::size_t begin = 0; begin < crossings.size();) {
        std::size_t end = begin + 1;
        while (end < crossings.size() && crossings[end] == crossings[begin])
            ++end;
        if ((end - begin) % 2 == 1)
            enclosing[crossings[begin] >> 32].push_back(static_cast<std::uint32_t>(crossings[begin]));
        begin = end;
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

// Whether each shell is wound outward, judged exactly at its topmost vertex (the first
// met in triangle order among those of largest z): of the edges into it, the flattest
// one; the triangle above that edge, seen from +z, turns left when the shell is wound
// outward. Needs closed shells, so every edge into the vertex has a triangle on its
// other side.
std::vector<bool> outwardShells(const PrintMesh& mesh, const ShellStructure& structure)
{
    const std::size_t count = structure.shells.size();
    constexpr std::uint32_t none = ~std::uint32_t{0};
    std::vector<std::uint32_t> top(count, none);
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
        std::uint32_t& best = top[structure.shellOfTriangle[t]];
        for (const std::uint32_t v : mesh.triangles[t])
            if (best == none || mesh.vertices[v].z > mesh.vertices[best].z)
                best = v;
    }
    // Per shell, the edge from `from` into the top vertex with the least slope, and the
    // corners that follow the top vertex in the triangles on either side of that edge.
    struct Flattest {
        std::uint32_t from = ~std::uint32_t{0};
        std::uint32_t ahead = 0;  // after the top vertex in the triangle running from -> top
        std::uint32_t behind = 0; // after `from` in the triangle running top -> from
    };
    std::vector<Flattest> flattest(count);
    const auto compareSlope = Kernel().compare_slope_3_object();
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
        const std::uint32_t shell = structure.shellOfTriangle[t];
        const Triangle& triangle = mesh.triangles[t];
        for (int corner = 0; corner < 3; ++corner) {
            if (triangle[corner] != top[shell])
                continue;
            const std::uint32_t from = triangle[(corner + 2) % 3];
            Flattest& edge = flattest[shell];
            const Point& peak = mesh.vertices[top[shell]];
            if (edge.from == none || compareSlope(toKernel(mesh.vertices[from]), toKernel(peak),
                                                  toKernel(mesh.vertices[edge.from]), toKernel(peak)) == CGAL::SMALLER)
                edge = {from, triangle[(corner + 1) % 3], 0};
        }
    }
    for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
        const std::uint32_t shell = structure.shellOfTriangle[t];
        const Triangle& triangle = mesh.triangles[t];
        for (int corner = 0; corner < 3; ++corner)
            if (triangle[corner] == top[shell] && triangle[(corner + 1) % 3] == flattest[shell].from)
                flattest[shell].behind = triangle[(corner + 2) % 3];
    }
    std::vector<bool> outward(count);
    for (std::uint32_t shell = 0; shell < count; ++shell) {
        const Kernel::Point_3 p1 = toKernel(mesh.vertices[flattest[shell].from]);
        const Kernel::Point_3 p2 = toKernel(mesh.vertices[top[shell]]);
        const Kernel::Point_3 p3 = toKernel(mesh.vertices[flattest[shell].ahead]);
        const Kernel::Point_3 p4 = toKernel(mesh.vertices[flattest[shell].behind]);
        auto seenFromAbove = [](const Kernel::Point_3& a, const Kernel::Point_3& b, const Kernel::Point_3& c) {
            return CGAL::orientation(Kernel::Point_2(a.x(), a.y()), Kernel::Point_2(b.x(), b.y()),
                                     Kernel::Point_2(c.x(), c.y()));
        };
        const CGAL::Orientation ahead = seenFromAbove(p1, p2, p3);
        const CGAL::Orientation behind = seenFromAbove(p2, p1, p4);
        if (ahead == CGAL::COLLINEAR)
            outward[shell] = behind == CGAL::LEFT_TURN;
        else if (behind == CGAL::COLLINEAR)
            outward[shell] = ahead == CGAL::LEFT_TURN;
        else if (ahead == behind) // the dihedral angle at the edge is wider than a right angle
            outward[shell] = ahead == CGAL::LEFT_TURN;
        else if (ahead == CGAL::LEFT_TURN) // the triangle turning left lies on top
            outward[shell] = CGAL::orientation(p1, p2, p3, p4) == CGAL::NEGATIVE;
        else
            outward[shell] = CGAL::orientation(p2, p1, p4, p3) == CGAL::NEGATIVE;
    }
    return outward;
}

// The mesh bounds a volume when the outermost shells are all wound the same way and the
// winding flips at every level of nesting; a solid wound wholly inward counts too (its
// complement is the volume).
bool boundsVolume(const ShellStructure& structure, const std::vector<bool>& outward)
{
    std::optional<bool> outermost;
    for (std::size_t shell = 0; shell < structure.shells.size(); ++shell) {
        if (structure.shells[shell].depth != 0)
            continue;
        if (outermost && *outermost != outward[shell])
            return false;
        outermost = outward[shell];
    }
    for (std::size_t shell = 0; shell < structure.shells.size(); ++shell) {
        const bool even = structure.shells[shell].depth % 2 == 0;
        if (outward[shell] != (even == *outermost))
            return false;
    }
    return true;
}

// Everything that nesting needs but the absence of self-intersections.
bool fitButForSelfIntersections(const MeshAnalysisResult& analysis)
{
    return !analysis.resourceLimitExceeded && analysis.triangleCount > 0 && analysis.verticesFinite &&
           analysis.indicesValid && analysis.degenerateTriangles == 0 && analysis.duplicateTriangles == 0 &&
           analysis.boundaryEdges == 0 && analysis.nonManifoldEdges == 0 && analysis.nonManifoldVertices == 0;
}

bool fitForNesting(const MeshAnalysisResult& analysis)
{
    return fitButForSelfIntersections(analysis) && analysis.selfIntersections == 0;
}

// Whether two triangles lie in one plane and face opposite ways: the solids behind them
// lie on either side of that plane, so where they meet they touch without crossing.
bool facingEachOther(const PrintMesh& mesh, std::uint32_t a, std::uint32_t b)
{
    const Kernel::Triangle_3 first = kernelTriangle(mesh, a);
    const Kernel::Triangle_3 second = kernelTriangle(mesh, b);
    for (int corner = 0; corner < 3; ++corner) {
        if (CGAL::orientation(first[0], first[1], first[2], second[corner]) != CGAL::COPLANAR)
            return false;
    }
    // Coplanar: the normals are parallel, and opposite when the triangles turn opposite
    // ways in a projection onto an axis plane that the common plane covers with area.
    const auto turn = [](const Kernel::Triangle_3& t, int axis) {
        const auto flat = [axis](const Kernel::Point_3& p) {
            return Kernel::Point_2(p[(axis + 1) % 3], p[(axis + 2) % 3]);
        };
        return CGAL::orientation(flat(t[0]), flat(t[1]), flat(t[2]));
    };
    for (int axis = 0; axis < 3; ++axis) {
        const CGAL::Orientation firstTurn = turn(first, axis);
        if (firstTurn == CGAL::COLLINEAR)
            continue;
        const CGAL::Orientation secondTurn = turn(second, axis);
        return secondTurn != CGAL::COLLINEAR && secondTurn != firstTurn;
    }
    return false;
}

// Whether every self-intersection of the analysis (all listed) is a pair of triangles of
// two different shells that face each other in one plane.
bool selfIntersectionsFaceToFace(const PrintMesh& mesh, const MeshAnalysisResult& analysis,
                                 const ShellStructure& structure)
{
    std::uint64_t listed = 0;
    for (const MeshIssue& issue : analysis.issues) {
        if (issue.kind != MeshIssueKind::SelfIntersection)
            continue;
        ++listed;
        const auto a = static_cast<std::uint32_t>(issue.first);
        const auto b = static_cast<std::uint32_t>(issue.second);
        if (issue.first >= mesh.triangles.size() || issue.second >= mesh.triangles.size() ||
            structure.shellOfTriangle[a] == structure.shellOfTriangle[b] || !facingEachOther(mesh, a, b))
            return false;
    }
    return listed == analysis.selfIntersections;
}

} // namespace

ShellStructure describeShells(const PrintMesh& mesh, const MeshAnalysisResult& analysis)
{
    ShellStructure structure;
    if (!analysis.indicesValid || mesh.triangles.empty())
        return structure;
    splitShells(mesh, structure);
    measureShells(mesh, structure);
    const bool faceToFace = !fitForNesting(analysis) && fitButForSelfIntersections(analysis) &&
                            structure.shells.size() > 1 && selfIntersectionsFaceToFace(mesh, analysis, structure);
    if (!fitForNesting(analysis) && !faceToFace)
        return structure;
    // One tree over the triangle boxes, grouped by shell, serves both searches.
    BoxSelfJoin join(
        mesh.triangles.size(), [&mesh](std::size_t t) { return boxOfTriangle(mesh, static_cast<std::uint32_t>(t)); },
        [&structure](std::size_t t) { return structure.shellOfTriangle[t]; });
    findTouchingShells(mesh, structure, join);
    structure.nestingDecided = !faceToFace || structure.touchingFirst != 0;
    structure.touchingFaceToFace = faceToFace && structure.nestingDecided;
    if (structure.touchingFirst != 0 || faceToFace)
        return structure; // touching shells have no nesting to speak of
    nestShells(mesh, structure, join);
    structure.boundsVolume = boundsVolume(structure, outwardShells(mesh, structure));
    return structure;
}

std::vector<std::uint32_t> trianglesOfShells(const ShellStructure& structure, std::uint32_t first, std::uint32_t second)
{
    std::vector<std::uint32_t> triangles;
    for (std::uint32_t t = 0; t < structure.shellOfTriangle.size(); ++t) {
        const std::uint32_t shell = structure.shellOfTriangle[t] + 1;
        if (shell == first || shell == second)
            triangles.push_back(t);
    }
    return triangles;
}

} // namespace ZedirOruveved
