#pragma once
// One operand of a dispatch as the caller hands it over (flat arrays: three coordinates
// per vertex, a size per face, the faces' indices one after another) and as the engine
// keeps it (points and triangles). Reading checks the arguments, not the geometry:
// whether the triangles close a volume is the operand checks' question.

#include "engine/mcut_api.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZedirOruveved::Engine {

struct OperandArrays {
    const McVoid* vertices = nullptr;           // 3 * vertexCount floats or doubles
    const std::uint32_t* faceIndices = nullptr; // the sum of faceSizes entries
    const std::uint32_t* faceSizes = nullptr;   // faceCount entries
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
};

struct OperandMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// Copies an operand out of the caller's arrays.
// - False for a null array, a zero count, a face size other than 3, an index not below
//   vertexCount or a coordinate that is NaN or infinite; `mesh` is then unspecified.
// - Reads face sizes before indices, so a wrong size never makes it read past the
//   caller's index array.
bool readOperand(const OperandArrays& arrays, bool floatVertices, OperandMesh& mesh);

} // namespace ZedirOruveved::Engine
