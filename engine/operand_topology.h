#pragma once
// The connectivity of an operand, read from its flat triangles: the triangle across each
// edge and the edge-connected component of each triangle. Notation: triangle t has
// corners t[0], t[1], t[2]; its edge i runs from t[i] to t[(i + 1) % 3]. An operand whose
// edges pair up has, across edge i, exactly one triangle running the same edge backwards.

#include "operand_input.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZedirOruveved::Engine {

struct OperandTopology {
    std::vector<std::array<std::uint32_t, 3>> across; // the triangle across each edge
    std::vector<std::uint32_t> component;             // of each triangle, numbered from 0
    std::uint32_t componentCount = 0;
};

// Reads the connectivity of a closed, consistently oriented two-manifold.
// - False when a triangle repeats a corner, a directed edge occurs twice or lacks its
//   reverse (open, non-manifold or inconsistently oriented), or a vertex joins several
//   fans of triangles; `topology` is then unspecified.
// - Vertices no triangle uses are ignored.
// - Linear in the size of the operand: the edges are found through each vertex's
//   outgoing edges, never through a sort of all of them.
bool readTopology(const OperandMesh& operand, OperandTopology& topology);

} // namespace ZedirOruveved::Engine
