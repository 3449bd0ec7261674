#pragma once
// The outcome of one Boolean: an error code, the produced mesh, the analyses of both
// operands and of the result, and a message for a person. The error numbers are fixed:
// they travel in the worker's "output.bin". A new result reads BackendFailed, so an
// operation that forgets to set its outcome can never pass as a success.

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_structure.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ZedirOruveved {

enum class MeshBooleanError : std::int32_t {
    None = 0,           // succeeded; the mesh passed independent validation
    SourceInvalid = 1,  // the first operand was rejected
    OperandInvalid = 2, // the second operand (additive or passage) was rejected
    ResourceLimit = 3,  // operands over the size limits, or a worker past its deadline
    BackendFailed = 4,  // the backend or the worker failed, or its output was unusable
    ResultRejected = 5, // the backend produced a mesh that failed validation
};

// The highest error number: every number from 0 (None) to it names an error.
constexpr std::int32_t highestBooleanErrorNumber = static_cast<std::int32_t>(MeshBooleanError::ResultRejected);

// How an isolated run's worker ended when it ended without success by itself: the exit
// code as the process facility reports it (for an abnormal end, the number of the signal
// that ended it) and whether the end was abnormal. The message says only "exit N"; this
// tells a crash from a worker's own exit code of the same number.
struct WorkerExit {
    bool failed = false;  // the worker ended abnormally or with a code other than 0
    bool crashed = false; // ended abnormally (a signal), not by exiting
    std::int64_t code = 0;

    friend bool operator==(const WorkerExit&, const WorkerExit&) = default;
};

struct MeshBooleanResult {
    MeshBooleanError error = MeshBooleanError::BackendFailed;
    PrintMesh mesh; // meaningful only when error is None
    MeshAnalysisResult sourceAnalysis;
    MeshAnalysisResult operandAnalysis;
    MeshAnalysisResult resultAnalysis;
    std::string message;   // UTF-8; compare with the names in boolean/boolean_messages.h
    WorkerExit workerExit; // isolated runs whose worker failed by its exit; otherwise as made
    // The shells of the result as the last judgement of it described them: set when the
    // rule for several shells judged a result of several shells (in process by the
    // pipeline, isolated by the parent), so that a caller need not describe them again.
    std::optional<ShellStructure> resultShells;
    // The operands' judgements (verdict, shells described, shells at fault) as this
    // process made them on sourceAnalysis and operandAnalysis, so that a caller need not
    // judge them again: set for each operand the rules reached (in process by the
    // pipeline; an isolated Boolean of two by the command line before its worker). The
    // worker's own judgements stay in the worker.
    std::optional<SolidJudgement> sourceJudgement;
    std::optional<SolidJudgement> operandJudgement;

    MeshBooleanResult() = default;
    MeshBooleanResult(const MeshBooleanResult&) = default;
    MeshBooleanResult& operator=(const MeshBooleanResult&) = default;
    // Moving leaves the source with empty mesh sequences, issue lists and message.
    MeshBooleanResult(MeshBooleanResult&& other) noexcept;
    MeshBooleanResult& operator=(MeshBooleanResult&& other) noexcept;
    ~MeshBooleanResult() = default;

    friend bool operator==(const MeshBooleanResult&, const MeshBooleanResult&) = default;
};

} // namespace ZedirOruveved
