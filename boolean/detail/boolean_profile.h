#pragma once
// Default size limits of one Boolean: the vertices and triangles of both operands
// together, and of the assembled result. Each user makes its own instance and changes
// nothing.

#include <cstdint>

namespace ZedirOruveved {

struct BooleanProfile {
    std::uint64_t maxVertices = 2000000;
    std::uint64_t maxTriangles = 4000000;
};

} // namespace ZedirOruveved
