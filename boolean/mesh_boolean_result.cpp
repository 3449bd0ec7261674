/*
 * Gives MeshBooleanResult moves that leave the source with an empty mesh and message, since a
 * moved-from standard container need not be empty; the three analyses are moved but not cleared
 * afterwards.
 */
#include "mesh_boolean_result.h"

#include <utility>

namespace ZedirOruveved {

namespace {

// Moved-from standard containers are only "valid but unspecified"; the result promises
// empty ones.
void clearMovedFrom(MeshBooleanResult& result)
{
    result.mesh.vertices.clear();
    result.mesh.triangles.clear();
    result.message.clear();
}

} // namespace

MeshBooleanResult::MeshBooleanResult(MeshBooleanResult&& other) noexcept
    : error(other.error), mesh(std::move(other.mesh)), sourceAnalysis(std::move(other.sourceAnalysis)),
      operandAnalysis(std::move(other.operandAnalysis)), resultAnalysis(std::move(other.resultAnalysis)),
      message(std::move(other.message))
{
    clearMovedFrom(other);
}

MeshBooleanResult& MeshBooleanResult::operator=(MeshBooleanResult&& other) noexcept
{
    // A self-move returns at once: otherwise the mesh and message would be moved into themselves
    // and then cleared, leaving this result empty.
    if (this == &other)
        return *this;
    error = other.error;
    mesh = std::move(other.mesh);
    sourceAnalysis = std::move(other.sourceAnalysis);
    operandAnalysis = std::move(other.operandAnalysis);
    resultAnalysis = std::move(other.resultAnalysis);
    message = std::move(other.message);
    clearMovedFrom(other);
    return *this;
}

} // namespace ZedirOruveved
