#include "operand_input.h"

#include <cmath>

namespace ZedirOruveved::Engine {

namespace {

template <typename Coordinate>
bool readPoints(const Coordinate* coordinates, std::uint32_t vertexCount, OperandMesh& mesh)
{
    mesh.points.resize(vertexCount);
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            const double value = static_cast<double>(coordinates[3 * std::size_t{v} + axis]);
            if (!std::isfinite(value))
                return false;
            mesh.points[v][axis] = value;
        }
    }
    return true;
}

} // namespace

bool readOperand(const OperandArrays& arrays, bool floatVertices, OperandMesh& mesh)
{
    if (arrays.vertices == nullptr || arrays.faceIndices == nullptr || arrays.faceSizes == nullptr)
        return false;
    if (arrays.vertexCount == 0 || arrays.faceCount == 0)
        return false;
    for (std::uint32_t f = 0; f < arrays.faceCount; ++f) {
        if (arrays.faceSizes[f] != 3)
            return false;
    }
    mesh.triangles.resize(arrays.faceCount);
    for (std::uint32_t f = 0; f < arrays.faceCount; ++f) {
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t index = arrays.faceIndices[3 * std::size_t{f} + corner];
            if (index >= arrays.vertexCount)
                return false;
            mesh.triangles[f][corner] = index;
        }
    }
    if (floatVertices)
        return readPoints(static_cast<const float*>(arrays.vertices), arrays.vertexCount, mesh);
    return readPoints(static_cast<const double*>(arrays.vertices), arrays.vertexCount, mesh);
}

} // namespace ZedirOruveved::Engine
