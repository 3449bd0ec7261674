/*
 * Implements the steps that work directly on the RepairSoup index lists: welding vertices,
 * removing degenerate and duplicate faces, nudging split vertex copies apart, removing unused
 * vertices, and measuring edge topology. Face-removing steps compact triangles and faceOrigin
 * together, so faceOrigin keeps naming each face's input triangle and supplies the step's places.
 * Welding only redirects corners to a group's earliest vertex and leaves the points where they
 * are; removeUnusedVertices later drops the orphans and renumbers the rest. soupTopology counts
 * border, non-manifold and inconsistently wound edges so that the caller can decide which later
 * steps run.
 */
#include "repair/detail/soup_steps.h"

#include "geometry/analysis_tolerances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <tuple>

namespace ZedirOruveved::RepairDetail {

namespace {

// Union-find whose root is always the smallest member, so a welded group keeps its
// earliest vertex.
struct EarliestSets {
    std::vector<std::uint32_t> parent;
    explicit EarliestSets(std::size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0u); }
    std::uint32_t root(std::uint32_t v)
    {
        // Path halving points each visited vertex at its grandparent, which shortens later
        // searches without changing any root.
        while (parent[v] != v) {
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    }
    void join(std::uint32_t a, std::uint32_t b)
    {
        a = root(a);
        b = root(b);
        // Linking the larger root under the smaller keeps the earliest vertex as root, whatever
        // the order of the joins.
        if (a < b)
            parent[b] = a;
        else
            parent[a] = b;
    }
};

bool zeroArea(const RepairSoup& soup, const Triangle& t)
{
    const Point& a = soup.points[t[0]];
    const Point& b = soup.points[t[1]];
    const Point& c = soup.points[t[2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // n is the cross product of two edges, and its squared length is four times the squared area;
    // comparing it with degenerateAreaBound needs no square root.
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return nx * nx + ny * ny + nz * nz <= degenerateAreaBound;
}

bool repeatedCorner(const Triangle& t)
{
    return t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
}

// Keeps the faces `keep` marks, in order, and names the input faces of the others.
void keepFaces(RepairSoup& soup, const std::vector<char>& keep, RepairStep& step)
{
    // Kept faces slide down in place, keeping both their order and their faceOrigin; the input
    // triangle number of each removed face goes to places, which is sorted at the end.
    std::size_t kept = 0;
    for (std::size_t face = 0; face < soup.triangles.size(); ++face) {
        if (!keep[face]) {
            step.places.push_back(soup.faceOrigin[face]);
            continue;
        }
        soup.triangles[kept] = soup.triangles[face];
        soup.faceOrigin[kept] = soup.faceOrigin[face];
        ++kept;
    }
    step.facesRemoved = soup.triangles.size() - kept;
    soup.triangles.resize(kept);
    soup.faceOrigin.resize(kept);
    std::sort(step.places.begin(), step.places.end());
}

// Pairs of vertices compared by a distance weld, at most: a distance that puts most of a
// large mesh into a few cells would otherwise compare every vertex with every other.
constexpr std::uint64_t weldComparisonBudget = 200000000;

} // namespace

std::optional<RepairStep> weldVertices(RepairSoup& soup, double distance)
{
    RepairStep step;
    step.kind = RepairStepKind::WeldVertices;
    const auto count = static_cast<std::uint32_t>(soup.points.size());
    EarliestSets sets(count);

    // Sorting by position, with the index as the last key, puts identical points next to each
    // other; each equal neighbouring pair is joined, so exact duplicates merge even when the
    // distance is 0.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    const auto byPosition = [&](std::uint32_t a, std::uint32_t b) {
        const Point& p = soup.points[a];
        const Point& q = soup.points[b];
        return std::tie(p.x, p.y, p.z, a) < std::tie(q.x, q.y, q.z, b);
    };
    std::sort(order.begin(), order.end(), byPosition);
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (soup.points[order[i]] == soup.points[order[i - 1]])
            sets.join(order[i], order[i - 1]);
    }

    if (distance > 0.0) {
        // Cells of the weld distance: two vertices closer than it lie in the same or in
        // neighbouring cells. The caller has bounded coordinate / distance.
        using Cell = std::array<std::int64_t, 3>;
        std::vector<std::pair<Cell, std::uint32_t>> cells;
        cells.reserve(count);
        // Only group roots go into cells; a vertex already merged into an earlier one is
        // represented by its root.
        for (std::uint32_t v = 0; v < count; ++v) {
            if (sets.root(v) != v)
                continue;
            const Point& p = soup.points[v];
            // With distance 0.5, the point (1.2, -0.3, 0) falls in cell (2, -1, 0); floor, not
            // truncation, keeps -0.3 in cell -1 rather than cell 0.
            cells.push_back({{static_cast<std::int64_t>(std::floor(p.x / distance)),
                              static_cast<std::int64_t>(std::floor(p.y / distance)),
                              static_cast<std::int64_t>(std::floor(p.z / distance))},
                             v});
        }
        std::sort(cells.begin(), cells.end());
        const double squared = distance * distance;
        std::uint64_t comparisons = 0;
        for (const auto& [cell, v] : cells) {
            const Point& p = soup.points[v];
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        const Cell near{cell[0] + dx, cell[1] + dy, cell[2] + dz};
                        // Within a cell, the pair with the smallest index sorts first, so
                        // lower_bound lands on the first vertex of the neighbouring cell.
                        auto it = std::lower_bound(cells.begin(), cells.end(), std::pair<Cell, std::uint32_t>{near, 0});
                        for (; it != cells.end() && it->first == near; ++it) {
                            // Only partners with a larger index are compared, so each pair is
                            // checked once across the 27 cells.
                            if (it->second <= v)
                                continue;
                            if (++comparisons > weldComparisonBudget)
                                return std::nullopt;
                            const Point& q = soup.points[it->second];
                            const double ex = p.x - q.x, ey = p.y - q.y, ez = p.z - q.z;
                            // The test is strict, so vertices exactly the distance apart stay
                            // separate. Joins chain, so a row of points each closer than the
                            // distance to the next merges into one group.
                            if (ex * ex + ey * ey + ez * ez < squared)
                                sets.join(v, it->second);
                        }
                    }
                }
            }
        }
    }

    // Every vertex that is not its group's root is reported in places and counted as merged; its
    // position stays in points, but no face uses it once the corners are redirected.
    for (std::uint32_t v = 0; v < count; ++v) {
        if (sets.root(v) != v)
            step.places.push_back(v);
    }
    step.verticesMerged = step.places.size();
    for (Triangle& t : soup.triangles) {
        for (std::uint32_t& corner : t)
            corner = sets.root(corner);
    }
    return step;
}

RepairStep removeDegenerateFaces(RepairSoup& soup)
{
    RepairStep step;
    step.kind = RepairStepKind::RemoveDegenerateFaces;
    std::vector<char> keep(soup.triangles.size());
    for (std::size_t face = 0; face < soup.triangles.size(); ++face) {
        const Triangle& t = soup.triangles[face];
        keep[face] = !repeatedCorner(t) && !zeroArea(soup, t);
    }
    keepFaces(soup, keep, step);
    return step;
}

RepairStep removeDuplicateFaces(RepairSoup& soup)
{
    RepairStep step;
    step.kind = RepairStepKind::RemoveDuplicateFaces;
    // Sorted corner sets, with the face number last so that the earliest face of a set
    // comes first and is kept.
    std::vector<std::array<std::uint32_t, 4>> sets(soup.triangles.size());
    for (std::size_t face = 0; face < soup.triangles.size(); ++face) {
        Triangle t = soup.triangles[face];
        // Sorting the corners ignores both winding and start corner, so (0,1,2), (1,2,0) and
        // (2,1,0) all count as duplicates of one another.
        std::sort(t.begin(), t.end());
        sets[face] = {t[0], t[1], t[2], static_cast<std::uint32_t>(face)};
    }
    std::sort(sets.begin(), sets.end());
    std::vector<char> keep(soup.triangles.size(), 1);
    for (std::size_t i = 1; i < sets.size(); ++i) {
        if (sets[i][0] == sets[i - 1][0] && sets[i][1] == sets[i - 1][1] && sets[i][2] == sets[i - 1][2])
            keep[sets[i][3]] = 0;
    }
    keepFaces(soup, keep, step);
    return step;
}

void separateCopies(RepairSoup& soup, std::size_t firstCopy)
{
    // The points from firstCopy to the end are the copies; the min turns a firstCopy past the end
    // into zero copies.
    const std::size_t copies = soup.points.size() - std::min(firstCopy, soup.points.size());
    if (copies == 0)
        return;
    // The sum of each copy's neighbours (each counted once per face, which weighs the
    // centre towards the middle of its fan) and their number.
    std::vector<Point> sum(copies);
    std::vector<std::uint32_t> count(copies, 0);
    for (const Triangle& t : soup.triangles) {
        for (int i = 0; i < 3; ++i) {
            if (t[i] < firstCopy)
                continue;
            const std::size_t copy = t[i] - firstCopy;
            for (int k = 1; k < 3; ++k) {
                const Point& p = soup.points[t[(i + k) % 3]];
                sum[copy].x += p.x;
                sum[copy].y += p.y;
                sum[copy].z += p.z;
                ++count[copy];
            }
        }
    }
    // Each copy moves a thousandth of the way towards the average of its neighbours: a copy at
    // (0,0,0) whose neighbours average (1,0,0) moves to (0.001,0,0). A copy that no face uses
    // stays where it is.
    constexpr double shift = 1e-3;
    for (std::size_t copy = 0; copy < copies; ++copy) {
        if (count[copy] == 0)
            continue;
        Point& p = soup.points[firstCopy + copy];
        const double n = count[copy];
        p = {p.x + shift * (sum[copy].x / n - p.x), p.y + shift * (sum[copy].y / n - p.y),
             p.z + shift * (sum[copy].z / n - p.z)};
    }
}

RepairStep removeUnusedVertices(RepairSoup& soup)
{
    RepairStep step;
    step.kind = RepairStepKind::RemoveUnusedVertices;
    // ~0u marks a vertex that no face uses; used vertices are first marked 0 and then given
    // consecutive numbers in their old order.
    constexpr std::uint32_t unused = ~0u;
    std::vector<std::uint32_t> number(soup.points.size(), unused);
    for (const Triangle& t : soup.triangles) {
        for (std::uint32_t corner : t)
            number[corner] = 0;
    }
    std::uint32_t next = 0;
    for (std::size_t v = 0; v < soup.points.size(); ++v) {
        if (number[v] == unused)
            continue;
        number[v] = next;
        soup.points[next++] = soup.points[v];
    }
    step.verticesRemoved = soup.points.size() - next;
    soup.points.resize(next);
    for (Triangle& t : soup.triangles) {
        for (std::uint32_t& corner : t)
            corner = number[corner];
    }
    return step;
}

SoupTopology soupTopology(const RepairSoup& soup)
{
    SoupTopology topology;
    // Each use of an undirected edge as one key: the smaller vertex, the larger, and
    // whether the face runs from the smaller to the larger.
    std::vector<std::uint64_t> uses;
    uses.reserve(3 * soup.triangles.size());
    for (const Triangle& t : soup.triangles) {
        // Zero-area faces are only counted here; they do not change how their edges are
        // classified.
        if (zeroArea(soup, t))
            ++topology.zeroAreaFaces;
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t a = t[i];
            const std::uint32_t b = t[(i + 1) % 3];
            const std::uint64_t low = std::min(a, b);
            const std::uint64_t high = std::max(a, b);
            // The key holds low in its top bits, then high, then one bit that is 1 when the face
            // runs from low to high; shifting right by one groups all uses of one undirected edge.
            uses.push_back((low << 32 | high) << 1 | (a < b ? 1u : 0u));
        }
    }
    std::sort(uses.begin(), uses.end());
    for (std::size_t i = 0; i < uses.size();) {
        std::size_t end = i;
        std::size_t forward = 0;
        while (end < uses.size() && (uses[end] >> 1) == (uses[i] >> 1)) {
            forward += uses[end] & 1u;
            ++end;
        }
        // One use marks a border and more than two a non-manifold edge. With exactly two uses, a
        // consistent pair runs once each way, so forward must be 1: (0,1,2) uses 0→1 and (1,0,3)
        // uses 1→0.
        const std::size_t n = end - i;
        if (n == 1)
            ++topology.boundaryEdges;
        else if (n > 2)
            ++topology.nonManifoldEdges;
        else if (forward != 1)
            ++topology.inconsistentEdges;
        i = end;
    }
    return topology;
}

} // namespace ZedirOruveved::RepairDetail
