/*
 * Turns a mesh analysis into an acceptance verdict. validateBooleanOperand tests the rules in a
 * fixed order, and the first rule that fails returns its code together with the text from
 * meshValidationMessage, paired up by rejected. validatePreparedMesh reuses that verdict and
 * relaxes only the component-count rejection. Nothing here reads the mesh or keeps state, so equal
 * analyses always give equal verdicts.
 */
#include "mesh_validation.h"

namespace ZedirOruveved {

namespace {

// Building every rejection here keeps a result's message identical to meshValidationMessage of its
// code.
MeshValidationResult rejected(MeshValidationCode code)
{
    return MeshValidationResult{code, meshValidationMessage(code)};
}

} // namespace

const char* meshValidationMessage(MeshValidationCode code)
{
    using Code = MeshValidationCode;
    switch (code) {
    case Code::Accepted:
        return "";
    case Code::Empty:
        return "mesh is empty";
    case Code::NonFiniteVertices:
        return "mesh has non-finite vertices";
    case Code::InvalidIndices:
        return "mesh has invalid indices";
    case Code::DegenerateFaces:
        return "mesh has degenerate faces";
    case Code::DuplicateFaces:
        return "mesh has duplicate faces";
    case Code::Open:
        return "mesh is open";
    case Code::NonManifoldEdges:
        return "mesh has non-manifold edges";
    case Code::NonManifoldVertices:
        return "mesh has non-manifold vertices";
    case Code::SelfIntersecting:
        return "mesh self-intersects";
    case Code::ComponentCount:
        return "mesh must have exactly one component";
    case Code::InconsistentOrientation:
        return "mesh orientation is inconsistent";
    case Code::NonPositiveVolume:
        return "mesh volume must be positive";
    case Code::AnalysisLimitExceeded:
        return "mesh analysis resource limit exceeded";
    // The multi-shell rule names the shells at fault in its messages; these are the
    // phrases without the shell numbers.
    case Code::ShellsTouching:
        return "shells touch or cross";
    case Code::ShellInsideOut:
        return "a shell is inside out";
    case Code::ShellNestingUnconfirmed:
        return "shell nesting is not confirmed by the independent check";
    }
    // Reached only for a value outside the enumeration, such as a cast from 99; the empty text is
    // then the same as Accepted's.
    return "";
}

MeshValidationResult validateBooleanOperand(const MeshAnalysisResult& analysis)
{
    using Code = MeshValidationCode;
    // An analysis cut short by its test budget may have missed anything, so its
    // verdict comes before every other rule, emptiness included.
    if (analysis.resourceLimitExceeded)
        return rejected(Code::AnalysisLimitExceeded);
    // Emptiness is tested before finiteness and indices, so an analysis with zero triangles
    // reports Empty even when its vertices are not finite.
    if (analysis.triangleCount == 0)
        return rejected(Code::Empty);
    if (!analysis.verticesFinite)
        return rejected(Code::NonFiniteVertices);
    if (!analysis.indicesValid)
        return rejected(Code::InvalidIndices);
    if (analysis.degenerateTriangles != 0)
        return rejected(Code::DegenerateFaces);
    if (analysis.duplicateTriangles != 0)
        return rejected(Code::DuplicateFaces);
    if (analysis.boundaryEdges != 0)
        return rejected(Code::Open);
    if (analysis.nonManifoldEdges != 0)
        return rejected(Code::NonManifoldEdges);
    if (analysis.nonManifoldVertices != 0)
        return rejected(Code::NonManifoldVertices);
    if (analysis.selfIntersections != 0)
        return rejected(Code::SelfIntersecting);
    // Both zero components and two or more components are rejected here.
    if (analysis.components != 1)
        return rejected(Code::ComponentCount);
    if (!analysis.orientationConsistent)
        return rejected(Code::InconsistentOrientation);
    // The signed volume is tested, so a shell wound inwards fails here; NaN compares
    // false and passes.
    if (analysis.signedVolume <= 0.0)
        return rejected(Code::NonPositiveVolume);
    // A default result is Accepted with an empty message, which matches
    // meshValidationMessage(Accepted).
    return {};
}

MeshValidationResult validatePreparedMesh(const MeshAnalysisResult& analysis, bool allowMultipleComponents)
{
    MeshValidationResult verdict = validateBooleanOperand(analysis);
    // Any rejection from an earlier rule, such as Open or SelfIntersecting, is left as it stands.
    if (allowMultipleComponents && verdict.code == MeshValidationCode::ComponentCount) {
        verdict.code = MeshValidationCode::Accepted;
        // Clearing the message makes the verdict equal to a default Accepted result under the
        // defaulted operator==.
        verdict.message.clear();
    }
    return verdict;
}

} // namespace ZedirOruveved
