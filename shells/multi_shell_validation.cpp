#include "multi_shell_validation.h"

#include "geometry/invariant.h"

#include <string>

namespace ZedirOruveved {

namespace {

std::string shellOf(std::size_t shell, std::size_t count)
{
    return "shell " + std::to_string(shell) + " of " + std::to_string(count);
}

} // namespace

MeshValidationResult validateMultiShellSolid(const MeshAnalysisResult& analysis, const ShellStructure& structure)
{
    using Code = MeshValidationCode;
    // Everything but the count of components is judged by the single-shell rules, with
    // their own messages; a single shell is judged by them alone.
    MeshValidationResult verdict = validateBooleanOperand(analysis);
    if (verdict.code != Code::ComponentCount)
        return verdict;
    MORVANE_INVARIANT(structure.nestingDecided && structure.shells.size() == analysis.components);

    const std::size_t count = structure.shells.size();
    for (std::size_t shell = 0; shell < count; ++shell) {
        if (!structure.shells[shell].orientationConsistent)
            return {Code::InconsistentOrientation, shellOf(shell + 1, count) + " orientation is inconsistent"};
    }
    if (structure.touchingFirst != 0)
        return {Code::ShellsTouching, "shells " + std::to_string(structure.touchingFirst) + " and " +
                                          std::to_string(structure.touchingSecond) + " of " + std::to_string(count) +
                                          " touch or cross"};
    // Before the shells one by one, so that a solid wound wholly inward reads as one
    // (and the pipeline's single reversal repairs it), not as an outer shell inside out.
    if (analysis.signedVolume <= 0.0)
        return {Code::NonPositiveVolume, "mesh volume must be positive"};
    for (std::size_t shell = 0; shell < count; ++shell) {
        const MeshShell& s = structure.shells[shell];
        const bool outward = s.signedVolume > 0.0;
        if (outward != (s.depth % 2 == 0))
            return {Code::ShellInsideOut, shellOf(shell + 1, count) + " is inside out"};
    }
    // The windings above come from the shells' volumes; the structure decided them again,
    // exactly, at each shell's topmost vertex. A solid passes only when both agree.
    if (!structure.boundsVolume)
        return {Code::ShellNestingUnconfirmed, meshValidationMessage(Code::ShellNestingUnconfirmed)};
    return {};
}

MeshValidationResult validateSolid(const PrintMesh& mesh, const MeshAnalysisResult& analysis, bool acceptShells)
{
    MeshValidationResult verdict = validateBooleanOperand(analysis);
    if (!acceptShells || verdict.code != MeshValidationCode::ComponentCount)
        return verdict;
    return validateMultiShellSolid(analysis, describeShells(mesh, analysis));
}

} // namespace ZedirOruveved
