#pragma once
// The acceptance rules: they turn an analysis into a verdict on whether a mesh may enter
// a Boolean or leave one. They demand one closed, clean, consistently oriented shell
// with positive volume and no self-intersections. The first rule that fails decides the
// verdict and its message; the rules read the analysis only, never the mesh.

#include "mesh_analysis.h"

#include <cstdint>
#include <string>

namespace ZedirOruveved {

// Code numbers do not follow the order of the rules: AnalysisLimitExceeded is tested first.
enum class MeshValidationCode : std::int32_t {
    Accepted = 0,
    Empty = 1,
    NonFiniteVertices = 2,
    InvalidIndices = 3,
    DegenerateFaces = 4,
    DuplicateFaces = 5,
    Open = 6,
    NonManifoldEdges = 7,
    NonManifoldVertices = 8,
    SelfIntersecting = 9,
    ComponentCount = 10,
    InconsistentOrientation = 11,
    NonPositiveVolume = 12,
    AnalysisLimitExceeded = 13,
    // Verdicts of the rule for solids of several shells (shells/multi_shell_validation.h);
    // the rules above never give them.
    ShellsTouching = 14,
    ShellInsideOut = 15,
    ShellNestingUnconfirmed = 16,
};

struct MeshValidationResult {
    MeshValidationCode code = MeshValidationCode::Accepted;
    std::string message; // empty for Accepted, otherwise the rule's fixed ASCII text

    friend bool operator==(const MeshValidationResult&, const MeshValidationResult&) = default;
};

// The fixed message of a rule ("mesh is open"); empty for Accepted and for a value
// outside the enumeration. Callers that react to one rule compare codes, or compare a
// message with this text whole, never search it for words.
const char* meshValidationMessage(MeshValidationCode code);

// Judges an analysis as an operand or as a produced mesh of a Boolean.
// - Never fails; a rejection is a value with the rule's exact message.
MeshValidationResult validateBooleanOperand(const MeshAnalysisResult& analysis);

// The operand verdict, except that ComponentCount becomes Accepted when
// allowMultipleComponents is set (the rules after it are then not applied).
MeshValidationResult validatePreparedMesh(const MeshAnalysisResult& analysis, bool allowMultipleComponents);

} // namespace ZedirOruveved
