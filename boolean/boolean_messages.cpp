/*
 * Builds the Boolean service's formatted messages and recognises them again. Each recogniser
 * compares with the output of the same builders and constants, so a text changed in one place
 * changes its check too. meshRejection turns a message back into the refused mesh and rule.
 */
#include "boolean_messages.h"

#include "engine/mcut_api.h"
#include "shells/multi_shell_validation.h"

#include <cstddef>
#include <string>

namespace ZedirOruveved::BooleanMessages {

std::string backendStepFailure(std::string_view operation, std::string_view step, std::int32_t code)
{
    // For example, union, dispatch and -3 give "MCUT union dispatch failed (-3)".
    return "MCUT " + std::string(operation) + " " + std::string(step) + " failed (" + std::to_string(code) + ")";
}

std::string workerFailed(std::int64_t exitCode)
{
    return "MCUT worker failed (exit " + std::to_string(exitCode) +
           "); backend crash or resource limit contained; no result accepted.";
}

namespace {
constexpr std::string_view workerInputTooLargeStart = "MCUT worker input exceeds ";
constexpr std::string_view workerInputTooLargeEnd = " vertices; no Boolean started.";

// "150000" as "150,000".
std::string withThousands(std::uint64_t count)
{
    std::string digits = std::to_string(count);
    // Inserts from the right so earlier positions stay valid: "1234567" gets a comma at 4, giving
    // "1234,567", then at 1, giving "1,234,567"; fewer than four digits get none.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}
} // namespace

std::string workerInputTooLargeFor(std::uint64_t triangles, std::uint64_t vertices)
{
    return std::string(workerInputTooLargeStart) + withThousands(triangles) + " faces / " + withThousands(vertices) +
           std::string(workerInputTooLargeEnd);
}

bool isWorkerInputTooLarge(std::string_view message)
{
    // Only the fixed start and end are compared, so any limits between them match.
    return message.starts_with(workerInputTooLargeStart) && message.ends_with(workerInputTooLargeEnd);
}

bool backendRefusedOperation(std::string_view message)
{
    // An intersection refused at dispatch, or a refusal at another step, is not counted.
    const auto refused = static_cast<std::int32_t>(MC_INVALID_OPERATION);
    return message == backendStepFailure(unionOperation, dispatchStep, refused) ||
           message == backendStepFailure(differenceOperation, dispatchStep, refused);
}

MeshRejection meshRejection(std::string_view message)
{
    const std::pair<std::string_view, RejectedMesh> places[] = {
        {sourcePrefix, RejectedMesh::Source},   {additivePrefix, RejectedMesh::Additive},
        {passagePrefix, RejectedMesh::Passage}, {clipPrefix, RejectedMesh::Clip},
        {resultPrefix, RejectedMesh::Result},   {parentResultPrefix, RejectedMesh::ParentResult},
    };
    for (const auto& [prefix, mesh] : places) {
        if (!message.starts_with(prefix))
            continue;
        const std::string_view rule = message.substr(prefix.size());
        // Every code after Accepted, the multi-shell rule's included.
        for (auto value = static_cast<std::int32_t>(MeshValidationCode::Empty);
             value <= static_cast<std::int32_t>(MeshValidationCode::ShellNestingUnconfirmed); ++value) {
            // The loop counts on the codes from Empty to ShellNestingUnconfirmed being consecutive
            // values.
            const auto code = static_cast<MeshValidationCode>(value);
            if (rule == meshValidationMessage(code))
                return {mesh, code};
        }
        // The multi-shell rule's messages that name shells.
        if (const MeshValidationCode code = multiShellMessageCode(rule); code != MeshValidationCode::Accepted)
            return {mesh, code};
    }
    // A message that starts with a prefix but matches no rule falls through to the remaining
    // prefixes and, failing those, gives None with Accepted.
    return {};
}

} // namespace ZedirOruveved::BooleanMessages
