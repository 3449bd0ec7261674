/*
 * Maps three enumerations to their enumerators' exact names for the text and JSON reports, with
 * one switch per enumeration. Each case returns a string literal. A value that matches no case
 * falls out of its switch to "Unknown", so an integer cast into the enumeration still yields text.
 * The JSON reports write these names, so changing a returned string changes what a tool reading a
 * report sees.
 */
#include "enumerator_names.h"

namespace ZedirOruveved {

const char* meshIssueKindName(MeshIssueKind kind)
{
    switch (kind) {
    case MeshIssueKind::NonFiniteVertex:
        return "NonFiniteVertex";
    case MeshIssueKind::InvalidIndex:
        return "InvalidIndex";
    case MeshIssueKind::DegenerateTriangle:
        return "DegenerateTriangle";
    case MeshIssueKind::DuplicateTriangle:
        return "DuplicateTriangle";
    case MeshIssueKind::BoundaryEdge:
        return "BoundaryEdge";
    case MeshIssueKind::NonManifoldEdge:
        return "NonManifoldEdge";
    case MeshIssueKind::NonManifoldVertex:
        return "NonManifoldVertex";
    case MeshIssueKind::SelfIntersection:
        return "SelfIntersection";
    }
    // This line is reached only by a value matching none of the cases above.
    return "Unknown";
}

// The cut report's JSON writes this name next to the error's integer value, so a tool can match on
// either.
const char* meshBooleanErrorName(MeshBooleanError error)
{
    switch (error) {
    case MeshBooleanError::None:
        return "None";
    case MeshBooleanError::SourceInvalid:
        return "SourceInvalid";
    case MeshBooleanError::OperandInvalid:
        return "OperandInvalid";
    case MeshBooleanError::ResourceLimit:
        return "ResourceLimit";
    case MeshBooleanError::BackendFailed:
        return "BackendFailed";
    case MeshBooleanError::ResultRejected:
        return "ResultRejected";
    }
    // As with the other two functions, an unmatched value gives "Unknown" rather than an empty or
    // null pointer.
    return "Unknown";
}

// Covers the validation verdict codes, including the shell-related ones such as ShellsTouching and
// ShellInsideOut.
const char* meshValidationCodeName(MeshValidationCode code)
{
    switch (code) {
    case MeshValidationCode::Accepted:
        return "Accepted";
    case MeshValidationCode::Empty:
        return "Empty";
    case MeshValidationCode::NonFiniteVertices:
        return "NonFiniteVertices";
    case MeshValidationCode::InvalidIndices:
        return "InvalidIndices";
    case MeshValidationCode::DegenerateFaces:
        return "DegenerateFaces";
    case MeshValidationCode::DuplicateFaces:
        return "DuplicateFaces";
    case MeshValidationCode::Open:
        return "Open";
    case MeshValidationCode::NonManifoldEdges:
        return "NonManifoldEdges";
    case MeshValidationCode::NonManifoldVertices:
        return "NonManifoldVertices";
    case MeshValidationCode::SelfIntersecting:
        return "SelfIntersecting";
    case MeshValidationCode::ComponentCount:
        return "ComponentCount";
    case MeshValidationCode::InconsistentOrientation:
        return "InconsistentOrientation";
    case MeshValidationCode::NonPositiveVolume:
        return "NonPositiveVolume";
    case MeshValidationCode::AnalysisLimitExceeded:
        return "AnalysisLimitExceeded";
    case MeshValidationCode::ShellsTouching:
        return "ShellsTouching";
    case MeshValidationCode::ShellInsideOut:
        return "ShellInsideOut";
    case MeshValidationCode::ShellNestingUnconfirmed:
        return "ShellNestingUnconfirmed";
    }
    return "Unknown";
}

} // namespace ZedirOruveved
