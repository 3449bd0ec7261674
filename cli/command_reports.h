#pragma once
// What a command found out, as plain records that the JSON and the text report both
// render. Times are wall-clock milliseconds; a phase that did not run has none.

#include "issue_listing.h"
#include "operand_repair.h"
#include "pictures/face_marks.h"

#include "exchange/boolean_operation.h"
#include "mesh_files/length_unit.h"

#include "exchange/mesh_boolean_result.h"
#include "exchange/worker_protocol.h"
#include "geometry/mesh_analysis.h"
#include "geometry/mesh_validation.h"
#include "shells/shell_structure.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ZedirOruveved {

struct CommandTimings {
    std::optional<double> read;     // reading the input files
    std::optional<double> analysis; // analyze: analyzeSource alone
    std::optional<double> boolean;  // the service's unite, subtract or intersect, worker included
    std::optional<double> picture;  // drawing and writing the picture
    std::optional<double> write;    // writing the output file
    std::optional<double> total;    // the whole command
};

// The picture asked for with --picture, and which mesh it shows.
struct PictureReport {
    QString path;  // empty when no picture was asked for
    QString shows; // "input" (analyze), "result", "source", "operand", or "none": no mesh to draw
    bool written = false;
};

struct InputFileReport {
    QString path;
    std::uint64_t splitFaces = 0;   // faces of more than three corners split into triangles
    std::optional<LengthUnit> unit; // the unit the file declares (3MF only)
    std::uint64_t buildItems = 0;   // 3MF: the build items the mesh is made of
    // A Boolean's operand in another unit than the source (a file without one being in
    // millimetres): the unit its coordinates were converted into before the Boolean.
    std::optional<LengthUnit> convertedTo;
    std::uint64_t item = 0; // --items: the build item of the file this operand is, from 1 (0: the whole file)
};

struct BooleanReport {
    BooleanOperationKind operation = BooleanOperationKind::Union;
    bool isolated = true;                    // run in the worker process
    bool refusedBeforeWorker = false;        // isolated: an operand refused in this process, no worker started
    bool acceptShells = false;               // --shells
    McutWorkerProtocol::WorkerLimits limits; // isolated: what the worker took and could return
    // Every operand, the source first. `source` is the first; `operand` the second, or
    // with more than two operands the one a refusal names (else the last).
    std::vector<InputFileReport> inputs;
    InputFileReport source;
    InputFileReport operand;
    // Booleans of more than two operands: the steps of the plan, and the step that
    // refused (0: none). One step for two operands.
    std::size_t steps = 1;
    std::size_t refusedStep = 0;
    QString outputPath;
    bool written = false;            // the result file was written (with --split: every piece)
    std::vector<QString> piecePaths; // --split: the pieces' files, in piece order (a 3MF output: that one file)
    std::size_t packagedPieces = 0;  // --split to a 3MF file: the pieces written as its objects
    // --split: the pieces beyond these that an earlier split of the same name had left, removed.
    std::vector<QString> removedPieces;
    MeshBooleanResult result;
    // Which analyses of `result` the service computed. The others are in their initial
    // state, which must not pass for the analysis of an empty mesh: a refusal reported by
    // the worker carries none, and a Boolean refused before the backend has no result.
    bool operandsAnalysed = false;
    bool resultAnalysed = false;
    // With --shells, the shells of an accepted result.
    std::optional<ShellStructure> resultShells;
    // The operands' verdicts for the person reading the text report. When the service
    // returns an operand analysis in its initial state (a refusal reported by the worker),
    // the command analyses that operand itself to say what was wrong.
    MeshAnalysisResult sourceAnalysisShown;
    MeshAnalysisResult operandAnalysisShown;
    // With more than two operands, every operand's analysis as shown, in the order of `inputs`.
    std::vector<MeshAnalysisResult> inputAnalysesShown;
    std::vector<std::optional<MeshValidationResult>> inputVerdictsShown; // with --shells, likewise
    std::uint64_t issuesPerKind = defaultListedIssuesPerKind;            // findings listed per kind
    PictureReport picture;
    // With --shells, the verdicts of the multi-shell rule on the shown analyses (the
    // single-shell verdict would call every solid of several shells wrong).
    std::optional<MeshValidationResult> sourceVerdictShown;
    std::optional<MeshValidationResult> operandVerdictShown;
    std::optional<MeshValidationResult> resultVerdictShown;
    // --repair: one entry per operand (in the order of `inputs`), set for an operand the
    // rules refused and that a repair was tried on; empty without --repair.
    std::vector<std::optional<OperandRepair>> repairs;
    CommandTimings timings;
};

struct AnalyzeReport {
    InputFileReport input;
    PrintMesh mesh; // the mesh read, for the places of vertex findings
    MeshAnalysisResult analysis;
    std::vector<std::uint64_t> flippedFaces; // ascending; see flipped_faces.h
    MeshValidationResult validation;
    bool acceptShells = false; // --shells: the verdict is the multi-shell rule's
    // The shells, when the mesh has more than one or --shells was given.
    std::optional<ShellStructure> shells;
    QString markPath; // empty when no marked file was asked for
    bool marked = false;
    std::uint64_t unmarkedFaces = 0; // faces left out of the marked file (corners past the vertices)
    std::uint64_t issuesPerKind = defaultListedIssuesPerKind; // findings (and flipped faces) listed per kind
    PictureReport picture;
    CommandTimings timings;
};

} // namespace ZedirOruveved
