#pragma once
// One fragment of a Boolean's result: a connected, closed triangle mesh with its own
// vertex numbering. Coordinates are doubles, three per vertex; triangles are three
// indices below the fragment's vertex count, wound counter-clockwise seen from the
// material's outside (so an inner shell bounding a cavity faces into the cavity).

#include <cstdint>
#include <vector>

namespace ZedirOruveved::Engine {

struct Fragment {
    std::vector<double> coordinates;      // x, y, z of each vertex
    std::vector<std::uint32_t> triangles; // a, b, c of each triangle

    std::size_t vertexCount() const { return coordinates.size() / 3; }
    std::size_t triangleCount() const { return triangles.size() / 3; }
};

} // namespace ZedirOruveved::Engine
