#include "analyze_source.h"

#include "analysis_tolerances.h"
#include "detail/self_intersection_search.h"
#include "detail/short_run_sort.h"
#include "invariant.h"
#include "side_by_side.h"
#include "vector_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

// The analysis runs in fixed phases: vertex scan, triangle scan, edge classification,
// component count, vertex fans, self-intersection search. Its working tables are flat
// vectors indexed by 32-bit numbers and bucketed by vertex (a counting sort), which
// gives the ascending key orders the results depend on without any node-based map:
// - the edge table: per smaller vertex, entries (larger vertex, triangle, direction),
//   sorted by larger vertex and then triangle, which is registration order;
// - the vertex triangle lists: per vertex, the valid non-degenerate triangles in
//   ascending order.
// Each table is released as soon as the last phase that reads it is done.

namespace ZedirOruveved {
namespace {

using detail::clockNanoseconds;
using detail::sortBucket;
using Index = std::uint32_t;

// Working tables hold triangle numbers in 32 bits, with one bit left for an edge's
// direction and room for three edge entries per triangle. A mesh beyond that would need
// tens of gigabytes of working memory; it is refused as memory that cannot be had.
constexpr std::uint64_t largestTriangleCount = std::uint64_t{1} << 30;

// Charges the time since the previous mark to a metrics field. With no metrics record
// the clock is never read after the start.
struct PhaseClock {
    MeshAnalysisMetrics* metrics = nullptr;
    std::int64_t mark = 0;

    void charge(std::uint64_t MeshAnalysisMetrics::*field)
    {
        if (metrics == nullptr)
            return;
        const std::int64_t now = clockNanoseconds();
        metrics->*field += static_cast<std::uint64_t>((now - mark) / 1000);
        mark = now;
    }
};

// A table of items grouped by vertex: the items of vertex v are entries[start[v]] up to
// entries[start[v + 1]], in the order they were placed.
template <typename Entry> struct VertexBuckets {
    std::vector<Index> start;
    std::vector<Entry> entries;

    // counts[v] holds the number of items of v; becomes the placement cursor.
    void layOut(std::vector<Index>& counts)
    {
        start.assign(counts.size() + 1, 0);
        Index total = 0;
        for (std::size_t v = 0; v < counts.size(); ++v) {
            start[v] = total;
            const Index count = counts[v];
            counts[v] = total;
            total += count;
            MORVANE_INVARIANT(total >= count); // the working tables never outgrow 32 bits
        }
        start[counts.size()] = total;
        entries.resize(total);
    }

    // After every item has been placed through the cursors that layOut left, each cursor
    // has reached the start of the next vertex's items.
    void checkPlaced(const std::vector<Index>& cursors) const
    {
        for (std::size_t v = 0; v < cursors.size(); ++v)
            MORVANE_INVARIANT(cursors[v] == start[v + 1]);
    }

    void release()
    {
        std::vector<Index>().swap(start);
        std::vector<Entry>().swap(entries);
    }
};

bool isFinite(const Point& point)
{
    constexpr double largest = std::numeric_limits<double>::max();
    return std::fabs(point.x) <= largest && std::fabs(point.y) <= largest && std::fabs(point.z) <= largest;
}

void addIssue(MeshAnalysisResult& result, const MeshAnalysisOptions& options, MeshIssueKind kind, std::uint64_t first,
              std::uint64_t second = 0)
{
    if (options.collectIssues)
        result.issues.push_back(MeshIssue{kind, first, second});
}

void scanVertices(const PrintMesh& mesh, const MeshAnalysisOptions& options, MeshAnalysisResult& result)
{
    MeshBounds& bounds = result.bounds;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Point& vertex = mesh.vertices[i];
        if (!isFinite(vertex)) {
            ++result.nonFiniteVertices;
            result.verticesFinite = false;
            addIssue(result, options, MeshIssueKind::NonFiniteVertex, i);
            continue;
        }
        if (!bounds.valid) {
            bounds.minimum = vertex;
            bounds.maximum = vertex;
            bounds.valid = true;
            continue;
        }
        bounds.minimum.x = std::min(bounds.minimum.x, vertex.x);
        bounds.minimum.y = std::min(bounds.minimum.y, vertex.y);
        bounds.minimum.z = std::min(bounds.minimum.z, vertex.z);
        bounds.maximum.x = std::max(bounds.maximum.x, vertex.x);
        bounds.maximum.y = std::max(bounds.maximum.y, vertex.y);
        bounds.maximum.z = std::max(bounds.maximum.z, vertex.z);
    }
}

bool indicesBelow(const Triangle& triangle, std::uint64_t vertexCount)
{
    return triangle[0] < vertexCount && triangle[1] < vertexCount && triangle[2] < vertexCount;
}

struct Duplicate {
    Index triangle;
    Index earliest;
};

// Every triangle with valid indices whose sorted vertex set already occurred, with the
// earliest triangle of that set, in ascending triangle order. Vertex sets are grouped by
// their smallest index and then sorted within the group by (middle, largest, triangle).
std::vector<Duplicate> findDuplicates(const PrintMesh& mesh)
{
    struct SetEntry {
        std::uint64_t rest; // middle index << 32 | largest index
        Index triangle;
    };
    const std::uint64_t vertexCount = mesh.vertices.size();
    VertexBuckets<SetEntry> sets;
    {
        std::vector<Index> counts(vertexCount, 0);
        for (const Triangle& t : mesh.triangles)
            if (indicesBelow(t, vertexCount))
                ++counts[std::min({t[0], t[1], t[2]})];
        sets.layOut(counts);
        for (std::size_t j = 0; j < mesh.triangles.size(); ++j) {
            Triangle t = mesh.triangles[j];
            if (!indicesBelow(t, vertexCount))
                continue;
            if (t[0] > t[1])
                std::swap(t[0], t[1]);
            if (t[1] > t[2])
                std::swap(t[1], t[2]);
            if (t[0] > t[1])
                std::swap(t[0], t[1]);
            sets.entries[counts[t[0]]++] = SetEntry{(std::uint64_t{t[1]} << 32) | t[2], static_cast<Index>(j)};
        }
        sets.checkPlaced(counts);
    }
    std::vector<Duplicate> duplicates;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        SetEntry* first = sets.entries.data() + sets.start[v];
        SetEntry* last = sets.entries.data() + sets.start[v + 1];
        if (last - first < 2)
            continue;
        sortBucket(first, last, [](const SetEntry& a, const SetEntry& b) {
            return a.rest != b.rest ? a.rest < b.rest : a.triangle < b.triangle;
        });
        for (SetEntry* run = first; run < last;) {
            SetEntry* next = run + 1;
            while (next < last && next->rest == run->rest) {
                duplicates.push_back(Duplicate{next->triangle, run->triangle});
                ++next;
            }
            run = next;
        }
    }
    std::sort(duplicates.begin(), duplicates.end(),
              [](const Duplicate& a, const Duplicate& b) { return a.triangle < b.triangle; });
    return duplicates;
}

// An edge entry packs the larger vertex in the high half and, in the low half, the
// triangle number shifted left once with the direction bit (1: the triangle runs from the
// smaller to the larger vertex). Sorting a bucket's entries as integers puts them in
// (larger vertex, triangle) order, which within one edge is registration order.
using EdgeEntry = std::uint64_t;

Index edgeOther(EdgeEntry entry)
{
    return static_cast<Index>(entry >> 32);
}

Index edgeTriangle(EdgeEntry entry)
{
    return static_cast<Index>(entry & 0xffffffffu) >> 1;
}

bool edgeRising(EdgeEntry entry)
{
    return (entry & 1u) != 0;
}

// The tables that the triangle scan leaves for the topology phases.
struct TopologyTables {
    VertexBuckets<EdgeEntry> edges;       // bucketed by the smaller vertex of each edge
    VertexBuckets<Index> vertexTriangles; // valid, non-degenerate triangles per vertex
};

void scanTriangles(const PrintMesh& mesh, const MeshAnalysisOptions& options, MeshAnalysisResult& result,
                   TopologyTables& tables)
{
    const std::uint64_t vertexCount = mesh.vertices.size();
    const std::size_t triangleCount = mesh.triangles.size();
    const std::vector<Duplicate> duplicates = findDuplicates(mesh);
    std::size_t nextDuplicate = 0;

    // kept[j]: triangle j has valid indices and is not degenerate.
    std::vector<std::uint8_t> kept(triangleCount, 0);
    std::vector<Index> vertexCounts(vertexCount, 0);
    std::vector<Index> edgeCounts(vertexCount, 0);
    for (std::size_t j = 0; j < triangleCount; ++j) {
        const Triangle& t = mesh.triangles[j];
        if (!indicesBelow(t, vertexCount)) {
            ++result.invalidTriangles;
            result.indicesValid = false;
            addIssue(result, options, MeshIssueKind::InvalidIndex, j);
            continue;
        }
        if (nextDuplicate < duplicates.size() && duplicates[nextDuplicate].triangle == j) {
            ++result.duplicateTriangles;
            addIssue(result, options, MeshIssueKind::DuplicateTriangle, duplicates[nextDuplicate].earliest, j);
            ++nextDuplicate;
        }
        bool degenerate = t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
        const Point& a = mesh.vertices[t[0]];
        const Point& b = mesh.vertices[t[1]];
        const Point& c = mesh.vertices[t[2]];
        if (!degenerate) {
            const Point n = cross(difference(b, a), difference(c, a));
            // The square of twice the area, against an absolute threshold: triangles of
            // area at most 5e-13 square units are degenerate. NaN is not degenerate.
            degenerate = n.x * n.x + n.y * n.y + n.z * n.z <= degenerateAreaBound;
        }
        if (degenerate) {
            ++result.degenerateTriangles;
            addIssue(result, options, MeshIssueKind::DegenerateTriangle, j);
            continue;
        }
        kept[j] = 1;
        // Each share is divided by 6 before it is added, in triangle order.
        result.signedVolume += tripleProduct(a, b, c) / 6;
        ++vertexCounts[t[0]];
        ++vertexCounts[t[1]];
        ++vertexCounts[t[2]];
        ++edgeCounts[std::min(t[0], t[1])];
        ++edgeCounts[std::min(t[1], t[2])];
        ++edgeCounts[std::min(t[2], t[0])];
    }

    tables.vertexTriangles.layOut(vertexCounts);
    tables.edges.layOut(edgeCounts);
    for (std::size_t j = 0; j < triangleCount; ++j) {
        if (kept[j] == 0)
            continue;
        const Triangle& t = mesh.triangles[j];
        const auto triangle = static_cast<Index>(j);
        for (int corner = 0; corner < 3; ++corner) {
            tables.vertexTriangles.entries[vertexCounts[t[corner]]++] = triangle;
            const Index from = t[corner];
            const Index to = t[(corner + 1) % 3];
            const Index smaller = std::min(from, to);
            const Index larger = std::max(from, to);
            const EdgeEntry entry = (EdgeEntry{larger} << 32) | (EdgeEntry{triangle} << 1) | (from < to ? 1u : 0u);
            tables.edges.entries[edgeCounts[smaller]++] = entry;
        }
    }
    tables.vertexTriangles.checkPlaced(vertexCounts);
    tables.edges.checkPlaced(edgeCounts);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        EdgeEntry* first = tables.edges.entries.data() + tables.edges.start[v];
        EdgeEntry* last = tables.edges.entries.data() + tables.edges.start[v + 1];
        sortBucket(first, last, [](EdgeEntry a, EdgeEntry b) { return a < b; });
    }
}

// Calls visit(smaller, larger, first entry, entry count) for every edge in ascending
// (smaller, larger) order.
template <typename Visit> void forEachEdge(const VertexBuckets<EdgeEntry>& edges, Visit visit)
{
    const std::size_t vertexCount = edges.start.empty() ? 0 : edges.start.size() - 1;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const EdgeEntry* last = edges.entries.data() + edges.start[v + 1];
        for (const EdgeEntry* run = edges.entries.data() + edges.start[v]; run < last;) {
            const EdgeEntry* next = run + 1;
            while (next < last && edgeOther(*next) == edgeOther(*run))
                ++next;
            visit(static_cast<Index>(v), edgeOther(*run), run, static_cast<std::size_t>(next - run));
            run = next;
        }
    }
}

void classifyEdges(const TopologyTables& tables, const MeshAnalysisOptions& options, MeshAnalysisResult& result)
{
    forEachEdge(tables.edges, [&](Index smaller, Index larger, const EdgeEntry* uses, std::size_t count) {
        if (count == 1) {
            ++result.boundaryEdges;
            addIssue(result, options, MeshIssueKind::BoundaryEdge, smaller, larger);
        } else if (count > 2) {
            ++result.nonManifoldEdges;
            addIssue(result, options, MeshIssueKind::NonManifoldEdge, smaller, larger);
        } else if (edgeRising(uses[0]) == edgeRising(uses[1])) {
            result.orientationConsistent = false;
        }
    });
}

// Components of the graph of all triangles linked across edges with exactly two uses.
// Only the count is kept, so a union-find gives the same figure as a breadth-first walk;
// triangles without any link (invalid, degenerate, all edges open or crowded) are
// components of their own.
std::uint64_t countComponents(const TopologyTables& tables, std::size_t triangleCount)
{
    std::vector<Index> parent(triangleCount);
    for (std::size_t j = 0; j < triangleCount; ++j)
        parent[j] = static_cast<Index>(j);
    auto root = [&parent](Index node) {
        while (parent[node] != node) {
            parent[node] = parent[parent[node]];
            node = parent[node];
        }
        return node;
    };
    std::uint64_t components = triangleCount;
    forEachEdge(tables.edges, [&](Index, Index, const EdgeEntry* uses, std::size_t count) {
        if (count != 2)
            return;
        const Index a = root(edgeTriangle(uses[0]));
        const Index b = root(edgeTriangle(uses[1]));
        if (a == b)
            return;
        parent[std::max(a, b)] = std::min(a, b);
        --components;
    });
    return components;
}

// A vertex's triangles form one fan when they are connected through edges at the vertex.
// Two non-degenerate triangles around v share an edge at v exactly when they share a
// second vertex w, so the fans are the groups of the vertex's triangles linked by common
// other corners. Counted with a small union-find over the vertex's own triangles.
void checkVertexFans(const PrintMesh& mesh, const TopologyTables& tables, const MeshAnalysisOptions& options,
                     MeshAnalysisResult& result)
{
    struct Corner {
        Index vertex;
        Index local; // position of the triangle in the vertex's list
    };
    std::vector<Corner> corners;
    std::vector<Index> parent;
    const VertexBuckets<Index>& lists = tables.vertexTriangles;
    const std::size_t vertexCount = mesh.vertices.size();
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const Index begin = lists.start[v];
        const Index count = lists.start[v + 1] - begin;
        if (count < 2)
            continue; // no triangle or one: never more than one fan
        corners.resize(2 * std::size_t{count});
        parent.resize(count);
        for (Index local = 0; local < count; ++local) {
            const Triangle& t = mesh.triangles[lists.entries[begin + local]];
            const int k = t[0] == v ? 0 : t[1] == v ? 1 : 2;
            corners[2 * local] = Corner{t[(k + 1) % 3], local};
            corners[2 * local + 1] = Corner{t[(k + 2) % 3], local};
            parent[local] = local;
        }
        sortBucket(corners.data(), corners.data() + corners.size(), [](const Corner& a, const Corner& b) {
            return a.vertex != b.vertex ? a.vertex < b.vertex : a.local < b.local;
        });
        auto root = [&parent](Index node) {
            while (parent[node] != node) {
                parent[node] = parent[parent[node]];
                node = parent[node];
            }
            return node;
        };
        Index fans = count;
        for (std::size_t i = 1; i < corners.size(); ++i) {
            if (corners[i].vertex != corners[i - 1].vertex)
                continue;
            const Index a = root(corners[i].local);
            const Index b = root(corners[i - 1].local);
            if (a != b) {
                parent[std::max(a, b)] = std::min(a, b);
                --fans;
            }
        }
        if (fans != 1) {
            ++result.nonManifoldVertices;
            addIssue(result, options, MeshIssueKind::NonManifoldVertex, v);
        }
    }
}

bool allIndicesBelow(const PrintMesh& mesh)
{
    const std::uint64_t vertexCount = mesh.vertices.size();
    bool valid = true;
    for (const Triangle& t : mesh.triangles)
        valid &= indicesBelow(t, vertexCount);
    return valid;
}

// Below this many triangles a second thread costs more than it saves.
constexpr std::uint64_t smallestTwoThreadMesh = 20000;

// Every phase before the search, in their order.
void describeTopology(const PrintMesh& mesh, const MeshAnalysisOptions& options, MeshAnalysisResult& result,
                      PhaseClock& clock)
{
    scanVertices(mesh, options, result);
    clock.charge(&MeshAnalysisMetrics::vertexMicroseconds);

    TopologyTables tables;
    scanTriangles(mesh, options, result, tables);
    clock.charge(&MeshAnalysisMetrics::triangleMicroseconds);

    classifyEdges(tables, options, result);
    clock.charge(&MeshAnalysisMetrics::edgeMicroseconds);

    result.components = countComponents(tables, mesh.triangles.size());
    tables.edges.release();
    clock.charge(&MeshAnalysisMetrics::componentMicroseconds);

    checkVertexFans(mesh, tables, options, result);
    tables.vertexTriangles.release();
    clock.charge(&MeshAnalysisMetrics::vertexFanMicroseconds);
}

} // namespace

MeshAnalysisResult analyzeSource(const PrintMesh& mesh, const MeshAnalysisOptions& options)
{
    PhaseClock clock{options.metrics, clockNanoseconds()};
    MeshAnalysisResult result;
    result.vertexCount = mesh.vertices.size();
    result.triangleCount = mesh.triangles.size();
    if (result.triangleCount > largestTriangleCount)
        throw std::bad_alloc();

    // The search reads only the mesh and writes only its own counts and issues, which
    // come last, so it can run beside the other phases and be added after them: the
    // result is the same to the bit. The search is by far the longest phase, so it also
    // judges its pairs on two threads once its join is built (the other phases are done
    // by then, as a rule). The phase clock needs the phases one after another, so a run
    // with metrics stays on one thread.
    if (options.metrics == nullptr && result.triangleCount >= smallestTwoThreadMesh && allIndicesBelow(mesh)) {
        MeshAnalysisResult search;
        bool complete = true;
        std::int64_t unusedNanoseconds = 0;
        runSideBySide(
            [&] { describeTopology(mesh, options, result, clock); },
            [&] { complete = detail::searchSelfIntersections(mesh, options, search, unusedNanoseconds, true); });
        MORVANE_INVARIANT(result.indicesValid);
        result.intersectionCandidates = search.intersectionCandidates;
        result.intersectionTests = search.intersectionTests;
        result.selfIntersections = search.selfIntersections;
        result.resourceLimitExceeded = !complete;
        result.issues.insert(result.issues.end(), search.issues.begin(), search.issues.end());
        result.volume = std::fabs(result.signedVolume);
        return result;
    }

    describeTopology(mesh, options, result, clock);
    std::int64_t exactTestNanoseconds = 0;
    if (result.indicesValid)
        result.resourceLimitExceeded =
            !detail::searchSelfIntersections(mesh, options, result, exactTestNanoseconds, false);
    if (options.metrics != nullptr) {
        options.metrics->exactTestMicroseconds += static_cast<std::uint64_t>(exactTestNanoseconds) / 1000;
        clock.charge(&MeshAnalysisMetrics::intersectionMicroseconds);
    }
    result.volume = std::fabs(result.signedVolume);
    return result;
}

} // namespace ZedirOruveved
