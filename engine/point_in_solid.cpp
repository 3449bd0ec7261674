/*
 * Classifies a point as inside, outside or on a triangle surface by counting exact ray crossings.
 * locate first casts axis-parallel rays, forward then backward, and discards triangles whose
 * bounding boxes miss double intervals enclosing the exact point. A ray that passes through an
 * edge or vertex, or runs in a triangle's plane, is abandoned for the next one; only when all six
 * axis rays do so does it try three fixed skew rays over every triangle. After enough queries on a
 * large surface, each axis lazily gets a uniform grid over the other two coordinates, so a ray
 * visits only triangles listed in the cells around its line.
 */
#include "point_in_solid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace ZedirOruveved::Engine {

namespace {

using Point3 = ExactKernel::Point_3;
using Point2 = ExactKernel::Point_2;
using Vector3 = ExactKernel::Vector_3;
using Corner = std::array<double, 3>;

// Crosses passes through a triangle's interior and counts toward parity. Grazes goes through an
// edge or vertex, or along the plane, so this ray's parity is unreliable. Holds means the triangle
// contains the point.
enum class RayAnswer { Crosses, Misses, Grazes, Holds };

// Points asked before the grid pays for itself.
constexpr std::size_t queriesBeforeGrid = 16;
// Surfaces smaller than this are always scanned whole.
constexpr std::size_t trianglesForGrid = 2048;

// Exact containment of p in the closed triangle, edges and corners included.
bool holds(const Point3& a, const Point3& b, const Point3& c, const Point3& p)
{
    return ExactKernel::Triangle_3(a, b, c).has_on(p);
}

// The ray from p along axis `axis`, forward when `forward`, against triangle abc.
RayAnswer axisRay(const Point3& p, const Point2& p2, const Corner& a, const Corner& b, const Corner& c, int axis,
                  bool forward)
{
    // The projection keeps the other two coordinates in cyclic order (axis 1 keeps z then x), so
    // the 2D orientation has the sign of the normal's axis component.
    const int u = (axis + 1) % 3;
    const int w = (axis + 2) % 3;
    const Point2 a2(a[u], a[w]);
    const Point2 b2(b[u], b[w]);
    const Point2 c2(c[u], c[w]);
    // The triangle's normal along the axis, (b - a) x (c - a), has the sign of its
    // projection's orientation.
    const int normal = CGAL::orientation(a2, b2, c2);
    // Each oi is p's side of one projected edge; any one opposite to normal puts p's projection
    // outside the triangle.
    const int o1 = CGAL::orientation(p2, a2, b2);
    const int o2 = CGAL::orientation(p2, b2, c2);
    const int o3 = CGAL::orientation(p2, c2, a2);
    const Point3 a3(a[0], a[1], a[2]);
    const Point3 b3(b[0], b[1], b[2]);
    const Point3 c3(c[0], c[1], c[2]);
    if (normal == 0) {
        // The plane holds the axis: the ray misses it or runs in it.
        if (o1 != 0 || o2 != 0 || o3 != 0)
            return RayAnswer::Misses;
        // The projection has no area and p's projection lies on its lines, so the ray runs within
        // the plane and its parity cannot be read unless the triangle holds p.
        return holds(a3, b3, c3, p) ? RayAnswer::Holds : RayAnswer::Grazes;
    }
    if (o1 == -normal || o2 == -normal || o3 == -normal)
        return RayAnswer::Misses;
    // A zero among the oi puts p's projection on an edge or corner, which the ray would only
    // graze.
    const bool strictlyInside = o1 == normal && o2 == normal && o3 == normal;
    // side is the sign of the normal n dotted with p − a; e.g. n = (0, 0, 1) along z with p at z =
    // -1 gives side -1 and normal +1, so the forward ray reaches the plane.
    const int side = CGAL::orientation(a3, b3, c3, p);
    if (side == 0)
        return RayAnswer::Holds; // p's projection is in the closed triangle and p in its plane
    // The ray meets the plane ahead of p when p lies on the side the ray leaves.
    const bool ahead = forward ? side == -normal : side == normal;
    if (!ahead)
        return RayAnswer::Misses;
    // A hit in the projection's interior is a clean crossing; on its border the ray passes through
    // an edge or vertex.
    return strictlyInside ? RayAnswer::Crosses : RayAnswer::Grazes;
}

// The ray from p along d, for the rare points that every axis grazes.
RayAnswer skewRay(const Point3& p, const Point3& q, const Vector3& d, const Corner& a, const Corner& b, const Corner& c)
{
    const Point3 a3(a[0], a[1], a[2]);
    const Point3 b3(b[0], b[1], b[2]);
    const Point3 c3(c[0], c[1], c[2]);
    // Each oi is the orientation of p, q and one edge, telling on which side the line pq passes
    // that edge; the line goes through the triangle when the nonzero signs agree, and all zero
    // puts it in the triangle's plane.
    const int o1 = CGAL::orientation(p, q, a3, b3);
    const int o2 = CGAL::orientation(p, q, b3, c3);
    const int o3 = CGAL::orientation(p, q, c3, a3);
    if (o1 == 0 && o2 == 0 && o3 == 0)
        return holds(a3, b3, c3, p) ? RayAnswer::Holds : RayAnswer::Grazes;
    const bool positive = o1 >= 0 && o2 >= 0 && o3 >= 0;
    const bool negative = o1 <= 0 && o2 <= 0 && o3 <= 0;
    if (!positive && !negative)
        return RayAnswer::Misses;
    // A zero sign means the line passes through an edge or vertex.
    const bool strictlyInside = o1 != 0 && o2 != 0 && o3 != 0;
    const int side = CGAL::orientation(a3, b3, c3, p);
    if (side == 0)
        return RayAnswer::Holds;
    // along is the sign of the normal dotted with d; the plane lies ahead only when p starts on
    // the side d moves away from, and a ray parallel to the plane never reaches it.
    const int along = CGAL::sign(CGAL::scalar_product(CGAL::cross_product(b3 - a3, c3 - a3), d));
    if (along == 0 || side != -along)
        return RayAnswer::Misses;
    return strictlyInside ? RayAnswer::Crosses : RayAnswer::Grazes;
}

// Double bounds enclosing one exact coordinate of the query point, as CGAL::to_interval gives
// them.
struct Interval {
    double low;
    double high;
};

} // namespace

SolidLocator::SolidLocator(const OperandMesh& solid, std::vector<std::uint32_t> triangles)
    : solid_(solid), triangles_(std::move(triangles))
{
    // An empty list selects every triangle of the solid, in index order.
    if (triangles_.empty()) {
        triangles_.resize(solid.triangles.size());
        std::iota(triangles_.begin(), triangles_.end(), std::uint32_t{0});
    }
}

void SolidLocator::buildGrid(int axis)
{
    Grid& grid = grids_[axis];
    // The grid spans the two coordinates across the ray, in the same cyclic order that axisRay
    // projects on.
    const int along[2] = {(axis + 1) % 3, (axis + 2) % 3};
    const auto& points = solid_.points;
    double low[2] = {INFINITY, INFINITY};
    double high[2] = {-INFINITY, -INFINITY};
    for (const std::uint32_t t : triangles_)
        for (const std::uint32_t v : solid_.triangles[t])
            for (int k = 0; k < 2; ++k) {
                low[k] = std::min(low[k], points[v][along[k]]);
                high[k] = std::max(high[k], points[v][along[k]]);
            }
    // Aims at about four triangles per cell, with equal counts on both sides and at most 1024 a
    // side; e.g. 2048 triangles give sqrt(512) ≈ 22.6, so 22 by 22 cells.
    const auto side = static_cast<std::uint32_t>(std::clamp(std::sqrt(double(triangles_.size()) / 4), 1.0, 1024.0));
    for (int k = 0; k < 2; ++k) {
        grid.low[k] = low[k];
        grid.cells[k] = side;
        // A flat extent gets size 1, so every value maps to cell 0 instead of dividing by zero.
        grid.cellSize[k] = high[k] > low[k] ? (high[k] - low[k]) / side : 1.0;
    }
    // Clamping puts the upper bound, which divides to exactly side, into the last cell.
    auto cellOf = [&grid](int k, double value) {
        const double cell = std::floor((value - grid.low[k]) / grid.cellSize[k]);
        return static_cast<std::uint32_t>(std::clamp(cell, 0.0, double(grid.cells[k] - 1)));
    };
    grid.cellStart.assign(std::size_t{grid.cells[0]} * grid.cells[1] + 1, 0);
    std::vector<std::uint32_t> next;
    // Both passes walk the same cell ranges: the first counts each cell's triangles into
    // cellStart[cell + 1], the second writes them after the prefix sum; cell c then lists
    // cellTriangles[cellStart[c], cellStart[c + 1]).
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (std::size_t i = 1; i < grid.cellStart.size(); ++i)
                grid.cellStart[i] += grid.cellStart[i - 1];
            grid.cellTriangles.resize(grid.cellStart.back());
            next.assign(grid.cellStart.begin(), grid.cellStart.end() - 1);
        }
        for (const std::uint32_t t : triangles_) {
            const auto& corners = solid_.triangles[t];
            std::uint32_t first[2];
            std::uint32_t last[2];
            for (int k = 0; k < 2; ++k) {
                const int c = along[k];
                first[k] = cellOf(k, std::min({points[corners[0]][c], points[corners[1]][c], points[corners[2]][c]}));
                last[k] = cellOf(k, std::max({points[corners[0]][c], points[corners[1]][c], points[corners[2]][c]}));
            }
            // A triangle is listed in every cell its projected bounding box overlaps, so a cell
            // may hold triangles that do not reach it.
            for (std::uint32_t i = first[0]; i <= last[0]; ++i)
                for (std::uint32_t j = first[1]; j <= last[1]; ++j) {
                    const std::size_t cell = std::size_t{i} * grid.cells[1] + j;
                    if (pass == 0)
                        ++grid.cellStart[cell + 1];
                    else
                        grid.cellTriangles[next[cell]++] = t;
                }
        }
    }
}

template <typename Visit>
void SolidLocator::forEachCandidate(int axis, const double (&low)[2], const double (&high)[2], Visit&& visit)
{
    const Grid& grid = grids_[axis];
    // Without a grid for this axis, every triangle is a candidate.
    if (grid.cellStart.empty()) {
        for (const std::uint32_t t : triangles_)
            visit(t);
        return;
    }
    auto cellOf = [&grid](int k, double value) {
        const double cell = std::floor((value - grid.low[k]) / grid.cellSize[k]);
        return static_cast<std::uint32_t>(std::clamp(cell, 0.0, double(grid.cells[k] - 1)));
    };
    // The query box is p's interval in the two projected coordinates; an interval that crosses a
    // cell border spans several cells.
    const std::uint32_t firstU = cellOf(0, low[0]);
    const std::uint32_t lastU = cellOf(0, high[0]);
    const std::uint32_t firstW = cellOf(1, low[1]);
    const std::uint32_t lastW = cellOf(1, high[1]);
    // One cell lists each triangle once, so its list is visited directly.
    if (firstU == lastU && firstW == lastW) {
        const std::size_t cell = std::size_t{firstU} * grid.cells[1] + firstW;
        for (std::uint32_t i = grid.cellStart[cell]; i < grid.cellStart[cell + 1]; ++i)
            visit(grid.cellTriangles[i]);
        return;
    }
    // A point on a cell border: the triangles of every cell it touches, each once.
    std::vector<std::uint32_t> found;
    for (std::uint32_t i = firstU; i <= lastU; ++i)
        for (std::uint32_t j = firstW; j <= lastW; ++j) {
            const std::size_t cell = std::size_t{i} * grid.cells[1] + j;
            found.insert(found.end(), grid.cellTriangles.begin() + grid.cellStart[cell],
                         grid.cellTriangles.begin() + grid.cellStart[cell + 1]);
        }
    // Without this, a triangle listed in several cells would be counted twice and flip the parity.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const std::uint32_t t : found)
        visit(t);
}

std::optional<PointLocation> SolidLocator::locate(const Point3& p, int firstAxis)
{
    // The grid is used only once more than queriesBeforeGrid queries have been counted, and only
    // on at least trianglesForGrid triangles.
    const bool gridded = ++queries_ > queriesBeforeGrid && triangles_.size() >= trianglesForGrid;
    Interval range[3];
    for (int k = 0; k < 3; ++k) {
        // The intervals enclose the exact coordinates, so the box tests below discard only
        // triangles the exact ray cannot touch.
        const auto bounds = CGAL::to_interval(p[k]);
        range[k] = {bounds.first, bounds.second};
    }
    const auto& points = solid_.points;
    auto cornersOf = [&](std::uint32_t t, const Corner*& a, const Corner*& b, const Corner*& c) {
        const auto& corners = solid_.triangles[t];
        a = &points[corners[0]];
        b = &points[corners[1]];
        c = &points[corners[2]];
    };

    // Six axis rays: the three axes from firstAxis forward, then the same three backward; e.g.
    // firstAxis 1 tries y, z, x forward, then y, z, x backward.
    for (int attempt = 0; attempt < 6; ++attempt) {
        const int axis = (firstAxis + attempt) % 3;
        const bool forward = attempt < 3;
        const int u = (axis + 1) % 3;
        const int w = (axis + 2) % 3;
        const Point2 p2(p[u], p[w]);
        std::size_t crossings = 0;
        bool grazed = false;
        std::optional<std::uint32_t> holder;
        auto test = [&](std::uint32_t t) {
            // Once a triangle holds p the answer is known, so later candidates are skipped.
            if (holder)
                return;
            const Corner *a, *b, *c;
            cornersOf(t, a, b, c);
            // The box must hold the ray's line and reach ahead of p.
            for (const int k : {u, w}) {
                if (std::min({(*a)[k], (*b)[k], (*c)[k]}) > range[k].high ||
                    std::max({(*a)[k], (*b)[k], (*c)[k]}) < range[k].low)
                    return;
            }
            // A forward ray needs the triangle's box to reach p's lower bound along the axis, a
            // backward ray its upper bound.
            if (forward ? std::max({(*a)[axis], (*b)[axis], (*c)[axis]}) < range[axis].low
                        : std::min({(*a)[axis], (*b)[axis], (*c)[axis]}) > range[axis].high)
                return;
            switch (axisRay(p, p2, *a, *b, *c, axis, forward)) {
            case RayAnswer::Crosses:
                ++crossings;
                break;
            case RayAnswer::Grazes:
                grazed = true;
                break;
            case RayAnswer::Holds:
                holder = t;
                break;
            case RayAnswer::Misses:
                break;
            }
        };
        // Built on the first gridded use of each axis and kept for later queries.
        if (gridded && grids_[axis].cellStart.empty())
            buildGrid(axis);
        const double low[2] = {range[u].low, range[w].low};
        const double high[2] = {range[u].high, range[w].high};
        forEachCandidate(axis, low, high, test);
        // Containment wins over any crossing count, even when this ray also grazed another
        // triangle.
        if (holder)
            return PointLocation{SolidSide::OnSurface, *holder};
        // A ray that grazed nothing decides by parity: an odd number of clean crossings means
        // inside.
        if (!grazed)
            return PointLocation{crossings % 2 == 1 ? SolidSide::Inside : SolidSide::Outside, 0};
    }

    // Directions off every axis and every simple slope.
    const double skews[][3] = {{0.5377, 0.8314, -0.1427}, {-0.2718, 0.3141, 0.9092}, {0.7071, -0.1732, 0.6853}};
    // Skew rays get neither grid nor box filter, so every triangle is tested.
    for (const auto& skew : skews) {
        const Vector3 d(skew[0], skew[1], skew[2]);
        const Point3 q = p + d;
        std::size_t crossings = 0;
        bool grazed = false;
        for (const std::uint32_t t : triangles_) {
            const Corner *a, *b, *c;
            cornersOf(t, a, b, c);
            switch (skewRay(p, q, d, *a, *b, *c)) {
            case RayAnswer::Crosses:
                ++crossings;
                break;
            case RayAnswer::Grazes:
                grazed = true;
                break;
            case RayAnswer::Holds:
                // A triangle holding p answers at once.
                return PointLocation{SolidSide::OnSurface, t};
            case RayAnswer::Misses:
                break;
            }
        }
        if (!grazed)
            return PointLocation{crossings % 2 == 1 ? SolidSide::Inside : SolidSide::Outside, 0};
    }
    // Every axis and skew ray grazed, so the point's side is left undecided.
    return std::nullopt;
}

} // namespace ZedirOruveved::Engine
