#pragma once
// Where a point lies with respect to a closed surface given as flat triangles: outside,
// inside or on it. Decided exactly: a ray from the point crosses the surface an odd
// number of times from inside. The ray goes along an axis first (a grid over the other
// two axes finds its triangles once many points are asked), and along other directions
// when it grazes an edge, a vertex or runs in a triangle's plane.
// Notation: p is the point, a, b, c the corners of a triangle of the surface.
// Included only by the engine's CGAL units.

#include "exact_mesh.h"
#include "operand_input.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ZedirOruveved::Engine {

enum class SolidSide { Outside, Inside, OnSurface };

struct PointLocation {
    SolidSide side = SolidSide::Outside;
    std::uint32_t triangle = 0; // OnSurface: a triangle of the surface that holds p
};

class SolidLocator {
  public:
    // The surface made of the given triangles of `solid` (all of them when `triangles` is
    // empty). The surface must be closed and free of self-intersections; `solid` must
    // outlive the locator.
    SolidLocator(const OperandMesh& solid, std::vector<std::uint32_t> triangles = {});

    // Where p lies. Empty only when every ray tried grazes the surface, which no input
    // has shown; the caller then decides by other means.
    // - Not safe to call from two threads at once (the grid is built on first need).
    // - Rays go along `firstAxis` first: a point on a face is best asked with the axis
    //   nearest the face's normal, which no triangle of a plane through the face grazes.
    std::optional<PointLocation> locate(const ExactKernel::Point_3& p, int firstAxis = 0);

  private:
    const OperandMesh& solid_;
    std::vector<std::uint32_t> triangles_;
    std::size_t queries_ = 0;
    // For rays along each axis, a grid over the other two, built after a few queries.
    struct Grid {
        std::vector<std::uint32_t> cellStart;
        std::vector<std::uint32_t> cellTriangles;
        double low[2] = {0, 0};
        double cellSize[2] = {1, 1};
        std::uint32_t cells[2] = {0, 0};
    };
    Grid grids_[3];

    void buildGrid(int axis);
    template <typename Visit>
    void forEachCandidate(int axis, const double (&low)[2], const double (&high)[2], Visit&& visit);
};

} // namespace ZedirOruveved::Engine
