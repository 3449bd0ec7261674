#pragma once
// The fixed texts that the Boolean service puts into MeshBooleanResult::message, by
// name. A caller that reacts to one particular refusal compares with these names (or asks
// meshRejection) instead of searching the text for words. A mesh refused by the acceptance
// rules reads as the place's prefix followed by the rule's message (meshValidationMessage):
// "Boolean passage: mesh is open", "MCUT result: mesh must have exactly one component".

#include "geometry/mesh_validation.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZedirOruveved::BooleanMessages {

// Places of a refused mesh, put before the acceptance rule's message.
inline constexpr std::string_view sourcePrefix = "Boolean source: ";
inline constexpr std::string_view additivePrefix = "Boolean additive: ";
inline constexpr std::string_view passagePrefix = "Boolean passage: ";
inline constexpr std::string_view clipPrefix = "Boolean clip: ";
inline constexpr std::string_view resultPrefix = "MCUT result: ";
// The parent's own verdict on the mesh a worker returned.
inline constexpr std::string_view parentResultPrefix = "Parent rejected MCUT result: ";

// A failed backend call: "MCUT <operation> <step> failed (<code>)", with the code
// MCUT answered, as a signed 32-bit number.
inline constexpr std::string_view unionOperation = "union";
inline constexpr std::string_view differenceOperation = "difference";
inline constexpr std::string_view intersectionOperation = "intersection";
inline constexpr std::string_view dispatchStep = "dispatch";
inline constexpr std::string_view fragmentCountStep = "fragment count";
inline constexpr std::string_view fragmentsStep = "fragments";
std::string backendStepFailure(std::string_view operation, std::string_view step, std::int32_t code);
// Whether `message` says that the backend's dispatch of a union or a difference refused
// the operation itself (MC_INVALID_OPERATION): the bundled engine answers so when the
// operands cannot be cut or the result would not be a manifold, as when two solids touch
// along an edge without overlapping.
bool backendRefusedOperation(std::string_view message);

// A Boolean whose result passed every check.
inline constexpr std::string_view unionValidated = "MCUT Boolean union independently validated";
inline constexpr std::string_view differenceValidated = "MCUT Boolean difference independently validated";
inline constexpr std::string_view intersectionValidated = "MCUT Boolean intersection independently validated";

// Operands past the Boolean's size limits, judged before their validity.
inline constexpr std::string_view operandsExceedLimits = "Boolean operands exceed resource limits";
// An intersection of operands that share no volume (error ResultRejected).
inline constexpr std::string_view emptyIntersection =
    "MCUT result: intersection is empty; the operands share no volume";

// What the MCUT adapter refuses of the backend's answers.
inline constexpr std::string_view contextCreationFailed = "MCUT context creation failed";
// The backend produced no fragment at all.
inline constexpr std::string_view noFragments = "MCUT returned no fragments";
inline constexpr std::string_view invalidVertexData = "MCUT returned invalid or excessive vertex data";
inline constexpr std::string_view nonFiniteVertexData = "MCUT returned non-finite vertex data";
inline constexpr std::string_view invalidTriangulationData = "MCUT returned invalid or excessive triangulation data";
inline constexpr std::string_view invalidTriangleIndices = "MCUT returned invalid triangle indices";

// The isolated worker's limits, checked before any worker starts, and its deadline.
inline constexpr std::string_view workerInputTooLarge =
    "MCUT worker input exceeds 50,000 faces / 150,000 vertices; no Boolean started.";
// The same refusal for limits a caller raised: the limits named in the same words, with
// thousands separators ("300,000"); the defaults give workerInputTooLarge exactly.
std::string workerInputTooLargeFor(std::uint64_t triangles, std::uint64_t vertices);
// Whether `message` is that refusal, for any limits.
bool isWorkerInputTooLarge(std::string_view message);
inline constexpr std::string_view workerDeadlineExceeded =
    "MCUT worker exceeded its bounded deadline; terminated without a result.";
// An isolated run that the caller's `cancelled` stopped (error BackendFailed).
inline constexpr std::string_view workerCancelled = "MCUT worker cancelled; terminated without a result.";
// Followed by the system's reason why the worker could not be started.
inline constexpr std::string_view workerUnavailablePrefix = "MCUT worker unavailable or memory supervision failed: ";
// The exchange with the worker, from the parent's side.
inline constexpr std::string_view workspaceUncreatable = "Cannot create MCUT worker workspace.";
inline constexpr std::string_view operandsUnwritable = "Cannot write MCUT operands.";
inline constexpr std::string_view operandsUnflushable = "Cannot flush MCUT operands.";
inline constexpr std::string_view workerResultMissing = "MCUT worker result missing or excessive.";
inline constexpr std::string_view workerResultMalformed = "Malformed MCUT worker result.";
inline constexpr std::string_view workerMeshMalformed = "Malformed MCUT worker mesh.";
// A worker that crashed or ended with a failure code: "MCUT worker failed (exit <code>);
// backend crash or resource limit contained; no result accepted."
std::string workerFailed(std::int64_t exitCode);

// The mesh that a message says the acceptance rules refused.
enum class RejectedMesh {
    None,         // the message names no refused mesh
    Source,       // the first operand
    Additive,     // the second operand of a union
    Passage,      // the second operand of a difference
    Clip,         // the second operand of an intersection
    Result,       // the produced mesh, judged by the pipeline (in process or in the worker)
    ParentResult, // the produced mesh a worker returned, judged again by the parent
};

struct MeshRejection {
    RejectedMesh mesh = RejectedMesh::None;
    MeshValidationCode code = MeshValidationCode::Accepted; // the rule, when `mesh` is not None
};

// Which mesh `message` says was refused and by which acceptance rule, read by comparing
// the message whole with every place's prefix joined to every rule's message.
// - Gives RejectedMesh::None (and Accepted) for any other message.
MeshRejection meshRejection(std::string_view message);

} // namespace ZedirOruveved::BooleanMessages
