#pragma once
// One operand of a dispatch as the caller hands it over (flat arrays: three coordinates
// per vertex, a size per face, the faces' indices one after another) and as the engine
// reads it: a view of points and triangles over the caller's own arrays, copied nowhere
// (float coordinates alone are widened once, into storage the reader is given). Reading
// checks the arguments, not the geometry: whether the triangles close a volume is the
// operand checks' question.

#include "engine/mcut_api.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ZedirOruveved::Engine {

struct OperandArrays {
    const McVoid* vertices = nullptr;           // 3 * vertexCount floats or doubles
    const std::uint32_t* faceIndices = nullptr; // the sum of faceSizes entries
    const std::uint32_t* faceSizes = nullptr;   // faceCount entries
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
};

using OperandPoint = std::array<double, 3>;
using OperandTriangle = std::array<std::uint32_t, 3>;

// An operand as the engine reads it; the arrays it views outlive every use of it.
struct OperandMesh {
    std::span<const OperandPoint> points;
    std::span<const OperandTriangle> triangles;
};

// An operand that owns its arrays, for a caller that builds one itself; `view` reads it.
struct OperandStorage {
    std::vector<OperandPoint> points;
    std::vector<OperandTriangle> triangles;

    OperandMesh view() const { return {points, triangles}; }
};

// Views an operand in the caller's arrays.
// - False for a null array, a zero count, a face size other than 3, an index not below
//   vertexCount or a coordinate that is NaN or infinite; `mesh` is then unspecified.
// - Reads face sizes before indices, so a wrong size never makes it read past the
//   caller's index array.
// - Double coordinates and the indices are viewed where they lie; float coordinates are
//   widened into `widened`, which `mesh` then views.
bool readOperand(const OperandArrays& arrays, bool floatVertices, OperandMesh& mesh,
                 std::vector<OperandPoint>& widened);

} // namespace ZedirOruveved::Engine
