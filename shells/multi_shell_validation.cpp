#include "multi_shell_validation.h"

#include "geometry/invariant.h"

#include <charconv>
#include <optional>
#include <string>

namespace ZedirOruveved {

namespace {

std::string shellOf(std::size_t shell, std::size_t count)
{
    return "shell " + std::to_string(shell) + " of " + std::to_string(count);
}

std::string inconsistentShellMessage(std::size_t shell, std::size_t count)
{
    return shellOf(shell, count) + " orientation is inconsistent";
}

std::string touchingShellsMessage(std::size_t first, std::size_t second, std::size_t count)
{
    return "shells " + std::to_string(first) + " and " + std::to_string(second) + " of " + std::to_string(count) +
           " touch or cross";
}

std::string insideOutShellMessage(std::size_t shell, std::size_t count)
{
    return shellOf(shell, count) + " is inside out";
}

// Reads a decimal number without sign or leading zero at `text`, moving past it.
std::optional<std::size_t> takeNumber(std::string_view& text)
{
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next == text.data() || text.front() == '0')
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    return value;
}

// Whether `text` starts with `word`, moving past it.
bool takeWord(std::string_view& text, std::string_view word)
{
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

} // namespace

ShellFault findShellFault(const MeshAnalysisResult& analysis, const ShellStructure& structure)
{
    using Code = MeshValidationCode;
    const Code code = validateBooleanOperand(analysis).code;
    if (code == Code::SelfIntersecting && structure.touchingFaceToFace)
        return {Code::ShellsTouching, structure.touchingFirst, structure.touchingSecond};
    if (code != Code::ComponentCount)
        return {};
    MORVANE_INVARIANT(structure.nestingDecided && structure.shells.size() == analysis.components);

    const auto count = static_cast<std::uint32_t>(structure.shells.size());
    for (std::uint32_t shell = 0; shell < count; ++shell) {
        if (!structure.shells[shell].orientationConsistent)
            return {Code::InconsistentOrientation, shell + 1};
    }
    if (structure.touchingFirst != 0)
        return {Code::ShellsTouching, structure.touchingFirst, structure.touchingSecond};
    // Before the shells one by one, so that a solid wound wholly inward reads as one
    // (and the pipeline's single reversal repairs it), not as an outer shell inside out.
    if (analysis.signedVolume <= 0.0)
        return {Code::NonPositiveVolume};
    for (std::uint32_t shell = 0; shell < count; ++shell) {
        const MeshShell& s = structure.shells[shell];
        const bool outward = s.signedVolume > 0.0;
        if (outward != (s.depth % 2 == 0))
            return {Code::ShellInsideOut, shell + 1};
    }
    // The windings above come from the shells' volumes; the structure decided them again,
    // exactly, at each shell's topmost vertex. A solid passes only when both agree.
    if (!structure.boundsVolume)
        return {Code::ShellNestingUnconfirmed};
    return {};
}

MeshValidationResult validateMultiShellSolid(const MeshAnalysisResult& analysis, const ShellStructure& structure)
{
    using Code = MeshValidationCode;
    // Everything but the count of components is judged by the single-shell rules, with
    // their own messages; a single shell is judged by them alone.
    MeshValidationResult verdict = validateBooleanOperand(analysis);
    if (verdict.code != Code::ComponentCount && !structure.touchingFaceToFace)
        return verdict;
    const ShellFault fault = findShellFault(analysis, structure);
    const std::size_t count = structure.shells.size();
    switch (fault.code) {
    case Code::Accepted:
        return {};
    case Code::InconsistentOrientation:
        return {fault.code, inconsistentShellMessage(fault.first, count)};
    case Code::ShellsTouching:
        return {fault.code, touchingShellsMessage(fault.first, fault.second, count)};
    case Code::ShellInsideOut:
        return {fault.code, insideOutShellMessage(fault.first, count)};
    default:
        return {fault.code, meshValidationMessage(fault.code)};
    }
}

SolidJudgement judgeSolid(const PrintMesh& mesh, const MeshAnalysisResult& analysis, bool acceptShells)
{
    SolidJudgement judgement{validateBooleanOperand(analysis), std::nullopt, {}};
    const MeshValidationCode code = judgement.verdict.code;
    const bool shellsMayTouch = code == MeshValidationCode::SelfIntersecting && analysis.components > 1;
    if (!acceptShells || (code != MeshValidationCode::ComponentCount && !shellsMayTouch))
        return judgement;
    judgement.shells = describeShells(mesh, analysis);
    judgement.verdict = validateMultiShellSolid(analysis, *judgement.shells);
    judgement.fault = findShellFault(analysis, *judgement.shells);
    return judgement;
}

MeshValidationResult validateSolid(const PrintMesh& mesh, const MeshAnalysisResult& analysis, bool acceptShells)
{
    return judgeSolid(mesh, analysis, acceptShells).verdict;
}

MeshValidationCode multiShellMessageCode(std::string_view message)
{
    // The numbers are read, and the message made again from them must be the very text.
    std::string_view rest = message;
    if (takeWord(rest, "shells ")) {
        const auto first = takeNumber(rest);
        const auto second = takeWord(rest, " and ") ? takeNumber(rest) : std::nullopt;
        const auto count = second && takeWord(rest, " of ") ? takeNumber(rest) : std::nullopt;
        if (count && message == touchingShellsMessage(*first, *second, *count))
            return MeshValidationCode::ShellsTouching;
        return MeshValidationCode::Accepted;
    }
    if (!takeWord(rest, "shell "))
        return MeshValidationCode::Accepted;
    const auto shell = takeNumber(rest);
    const auto count = shell && takeWord(rest, " of ") ? takeNumber(rest) : std::nullopt;
    if (!count)
        return MeshValidationCode::Accepted;
    if (message == inconsistentShellMessage(*shell, *count))
        return MeshValidationCode::InconsistentOrientation;
    if (message == insideOutShellMessage(*shell, *count))
        return MeshValidationCode::ShellInsideOut;
    return MeshValidationCode::Accepted;
}

} // namespace ZedirOruveved
