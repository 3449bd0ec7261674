#pragma once
// What `mesh-boolean repair` found out and did, as a plain record that the JSON and the
// text report both render: the input's analysis and verdict, the steps with what each
// changed, and the repaired mesh's analysis and verdict. Times are wall-clock
// milliseconds; a phase that did not run has none.

#include "command_reports.h"
#include "json_writer.h"
#include "operand_repair.h"
#include "report_stream.h"

#include "exchange/mesh_boolean_result.h"
#include "repair/mesh_repair.h"

#include <QString>

#include <optional>

namespace ZedirOruveved {

struct RepairTimings {
    std::optional<double> read;    // reading the input file
    std::optional<double> repair;  // the repair with both analyses, worker included
    std::optional<double> picture; // drawing and writing the picture
    std::optional<double> write;   // writing the repaired mesh and the marked file
    std::optional<double> total;
};

struct RepairReport {
    InputFileReport input;
    QString outputPath;
    bool written = false;
    bool isolated = false;
    bool acceptShells = false;
    PrintMesh inputMesh; // for the places of the input's findings
    MeshAnalysisResult inputAnalysis;
    MeshValidationResult inputValidation;
    RepairResult repair;   // its mesh, analysis and verdict are the repaired mesh's
    WorkerExit workerExit; // an isolated repair whose worker failed by its exit: how it ended
    std::uint64_t issuesPerKind = defaultListedIssuesPerKind;
    QString markPath; // empty when no marked file was asked for
    bool marked = false;
    PictureReport picture;
    RepairTimings timings;
};

// The name of a repair error as in the code ("NotRepaired"); "Unknown" outside the enumeration.
const char* repairErrorName(RepairError error);

QString repairReportText(const RepairReport& report);
// --repair on a Boolean: what was done to one operand, in one line for the text report
// ("weld vertices: merged 12 vertices; fill holes: ..."), or why it was not repaired
// with the faults that remain and, for a failed worker, its cause.
QString operandRepairText(const OperandRepair& repair);
// The same as {"error", "errorValue", "message", "workerExit", "steps", "changed",
// "validation"}, the steps as in the repair report's "steps".
void writeOperandRepairJson(JsonWriter& json, const OperandRepair& repair, std::uint64_t placesPerStep);
void writeRepairReportJson(const RepairReport& report, ReportStream& stream);

} // namespace ZedirOruveved
