#pragma once
// What a mesh file holds before its faces become triangles: the vertices in file order
// and every face as its corners in file order. Corners are zero-based vertex indices
// taken as the file states them, even past the vertex count: judging them is the
// analysis's business, not the reader's.

#include "geometry/print_mesh.h"

#include <cstdint>
#include <vector>

namespace ZedirOruveved {

struct PolygonSoup {
    std::vector<Point> vertices;
    std::vector<std::uint32_t> corners;    // the corners of all faces, face after face
    std::vector<std::uint64_t> faceStarts; // where each face begins in corners, ascending

    std::uint64_t faceCount() const { return faceStarts.size(); }
    std::uint64_t faceEnd(std::uint64_t face) const
    {
        return face + 1 < faceStarts.size() ? faceStarts[face + 1] : corners.size();
    }
};

} // namespace ZedirOruveved
