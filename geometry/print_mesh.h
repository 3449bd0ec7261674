#pragma once
// A plain triangle mesh: vertices as three doubles, triangles as three vertex indices.
// Indices are meant to be below the vertex count, but nothing here enforces it: the
// analysis measures what a mesh holds and the acceptance rules judge it. Corners wound
// counter-clockwise seen from outside give a positive enclosed volume.

#include <array>
#include <cstdint>
#include <vector>

namespace ZedirOruveved {

// A position in space, or a direction.
struct Point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const Point&, const Point&) = default;
};

// Three zero-based vertex indices in corner order.
using Triangle = std::array<std::uint32_t, 3>;

struct PrintMesh {
    std::vector<Point> vertices;
    std::vector<Triangle> triangles;

    friend bool operator==(const PrintMesh&, const PrintMesh&) = default;
};

} // namespace ZedirOruveved
