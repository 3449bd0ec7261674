#pragma once
// The operands of an isolated Boolean judged in this process before its worker starts.
// The worker judges them too, but a refusal it reports arrives without the analysis, and
// an operand its exchange file cannot carry (a non-finite coordinate) makes it fail
// instead of refuse; judged here, an operand the rules refuse is refused with the rule's
// message in both modes, and no worker is started for it. The judgements made here are
// the ones the reports show, and the analyses are handed on to the service, which does
// not make them again; the worker's stay in the worker.

#include "exchange/boolean_operation.h"
#include "exchange/mesh_boolean_result.h"
#include "exchange/worker_protocol.h"
#include "geometry/print_mesh.h"

#include <optional>

namespace ZedirOruveved {

// These operands as the validated Boolean would judge them: both analysed with the
// options the Boolean uses, then judged by its rule (the multi-shell rule with
// `acceptShells`), the source first.
// - Returns nothing when they do not fit the worker's exchange file together: the service
//   refuses that first, with its own message.
// - A refusal has SourceInvalid or OperandInvalid and the message the Boolean would give
//   ("Boolean passage: mesh is open"); accepted operands give None with no message. Every
//   answer has both analyses, no mesh, and the judgement of each operand judged.
std::optional<MeshBooleanResult> judgeOperands(const PrintMesh& source, const PrintMesh& operand,
                                               BooleanOperationKind operation, bool acceptShells,
                                               const McutWorkerProtocol::WorkerLimits& limits = {});

} // namespace ZedirOruveved
