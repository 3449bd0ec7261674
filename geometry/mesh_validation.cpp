#include "mesh_validation.h"

namespace ZedirOruveved {

namespace {

MeshValidationResult rejected(MeshValidationCode code, const char* message)
{
    return MeshValidationResult{code, message};
}

} // namespace

MeshValidationResult validateBooleanOperand(const MeshAnalysisResult& analysis)
{
    using Code = MeshValidationCode;
    // An analysis cut short by its test budget may have missed anything, so its
    // verdict comes before every other rule, emptiness included.
    if (analysis.resourceLimitExceeded)
        return rejected(Code::AnalysisLimitExceeded, "mesh analysis resource limit exceeded");
    if (analysis.triangleCount == 0)
        return rejected(Code::Empty, "mesh is empty");
    if (!analysis.verticesFinite)
        return rejected(Code::NonFiniteVertices, "mesh has non-finite vertices");
    if (!analysis.indicesValid)
        return rejected(Code::InvalidIndices, "mesh has invalid indices");
    if (analysis.degenerateTriangles != 0)
        return rejected(Code::DegenerateFaces, "mesh has degenerate faces");
    if (analysis.duplicateTriangles != 0)
        return rejected(Code::DuplicateFaces, "mesh has duplicate faces");
    if (analysis.boundaryEdges != 0)
        return rejected(Code::Open, "mesh is open");
    if (analysis.nonManifoldEdges != 0)
        return rejected(Code::NonManifoldEdges, "mesh has non-manifold edges");
    if (analysis.nonManifoldVertices != 0)
        return rejected(Code::NonManifoldVertices, "mesh has non-manifold vertices");
    if (analysis.selfIntersections != 0)
        return rejected(Code::SelfIntersecting, "mesh self-intersects");
    if (analysis.components != 1)
        return rejected(Code::ComponentCount, "mesh must have exactly one component");
    if (!analysis.orientationConsistent)
        return rejected(Code::InconsistentOrientation, "mesh orientation is inconsistent");
    // The signed volume is tested, so a shell wound inwards fails here; NaN compares
    // false and passes.
    if (analysis.signedVolume <= 0.0)
        return rejected(Code::NonPositiveVolume, "mesh volume must be positive");
    return {};
}

MeshValidationResult validatePreparedMesh(const MeshAnalysisResult& analysis, bool allowMultipleComponents)
{
    MeshValidationResult verdict = validateBooleanOperand(analysis);
    if (allowMultipleComponents && verdict.code == MeshValidationCode::ComponentCount) {
        verdict.code = MeshValidationCode::Accepted;
        verdict.message.clear();
    }
    return verdict;
}

} // namespace ZedirOruveved
