#pragma once
// A compact byte encoding of small meshes for the geometry fuzz targets, so that a few
// mutated bytes reach every corner of the analysis: small vertex and triangle counts,
// coordinates from a coarse grid (where touching, coplanar and duplicate geometry is
// common), from a table of extremes (NaN, infinities, the largest finite double,
// denormals) or from raw bits, and indices that are mostly valid but can point one past
// the last vertex or at 0xFFFFFFFF. Bytes past the end of the input read as zero.
//
// Layout: [vertex count % 65] [triangle count % 129] [options], then per coordinate a
// tag byte (below 0xF0: grid value (tag - 120) / 8; 0xF0 to 0xF7: the extremes table;
// 0xF8 and above: the next 8 bytes as little-endian IEEE bits), then one byte per index
// (0xFF: 0xFFFFFFFF; 0xFE: the vertex count; otherwise the byte modulo the vertex count).

#include "geometry/print_mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZedirOruveved::FuzzMesh {

struct Decoded {
    PrintMesh mesh;
    std::uint8_t options = 0; // free bits for the target to steer its runs
};

Decoded decode(const std::uint8_t* data, std::size_t size);

// The encoding of a mesh that decode() turns back into it (for seeds). Needs at most
// 64 vertices and 128 triangles, indices below the vertex count.
std::vector<std::uint8_t> encode(const PrintMesh& mesh, std::uint8_t options);

} // namespace ZedirOruveved::FuzzMesh
