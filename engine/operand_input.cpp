/*
 * Checks the caller's flat vertex and face arrays and presents them as an operand of points and
 * triangles, read in place where the caller holds them. readOperand refuses null arrays, zero
 * counts, any face that is not a triangle, any corner index at or beyond the vertex count and any
 * non-finite coordinate. Float coordinates are widened into the caller's vector, and the points
 * then refer to it, so that vector must outlive the operand.
 */
#include "operand_input.h"

#include <cmath>

namespace ZedirOruveved::Engine {

// The caller's flat arrays are read in place as arrays of points and triangles.
static_assert(sizeof(OperandPoint) == 3 * sizeof(double) && alignof(OperandPoint) == alignof(double));
static_assert(sizeof(OperandTriangle) == 3 * sizeof(std::uint32_t) &&
              alignof(OperandTriangle) == alignof(std::uint32_t));

namespace {

bool allFinite(const double* coordinates, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(coordinates[i]))
            return false;
    return true;
}

bool widen(const float* coordinates, std::uint32_t vertexCount, std::vector<OperandPoint>& widened)
{
    widened.resize(vertexCount);
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            // The index is computed in std::size_t because 3 * v overflows 32 bits once v exceeds
            // 1431655765.
            const double value = static_cast<double>(coordinates[3 * std::size_t{v} + axis]);
            // Widening a float to double is exact, so only infinities and NaNs fail here.
            if (!std::isfinite(value))
                return false;
            widened[v][axis] = value;
        }
    }
    return true;
}

} // namespace

bool readOperand(const OperandArrays& arrays, bool floatVertices, OperandMesh& mesh, std::vector<OperandPoint>& widened)
{
    if (arrays.vertices == nullptr || arrays.faceIndices == nullptr || arrays.faceSizes == nullptr)
        return false;
    if (arrays.vertexCount == 0 || arrays.faceCount == 0)
        return false;
    for (std::uint32_t f = 0; f < arrays.faceCount; ++f) {
        if (arrays.faceSizes[f] != 3)
            return false;
    }
    // Widened for the same overflow reason: 3 * faceCount can exceed 32 bits.
    const std::size_t indexCount = 3 * std::size_t{arrays.faceCount};
    for (std::size_t i = 0; i < indexCount; ++i) {
        if (arrays.faceIndices[i] >= arrays.vertexCount)
            return false;
    }
    mesh.triangles = {reinterpret_cast<const OperandTriangle*>(arrays.faceIndices), arrays.faceCount};
    if (floatVertices) {
        if (!widen(static_cast<const float*>(arrays.vertices), arrays.vertexCount, widened))
            return false;
        // The points view `widened`, not a copy of it.
        mesh.points = widened;
        return true;
    }
    const auto* coordinates = static_cast<const double*>(arrays.vertices);
    if (!allFinite(coordinates, 3 * std::size_t{arrays.vertexCount}))
        return false;
    mesh.points = {reinterpret_cast<const OperandPoint*>(coordinates), arrays.vertexCount};
    return true;
}

} // namespace ZedirOruveved::Engine
