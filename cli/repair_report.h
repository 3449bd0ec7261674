#pragma once
// What `mesh-boolean repair` found out and did, as a plain record that the JSON and the
// text report both render: the input's analysis and verdict, the steps with what each
// changed, and the repaired mesh's analysis and verdict. Times are wall-clock
// milliseconds; a phase that did not run has none.

#include "command_reports.h"
#include "report_stream.h"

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
    RepairResult repair; // its mesh, analysis and verdict are the repaired mesh's
    std::uint64_t issuesPerKind = defaultListedIssuesPerKind;
    QString markPath; // empty when no marked file was asked for
    bool marked = false;
    PictureReport picture;
    RepairTimings timings;
};

// The name of a repair error as in the code ("NotRepaired"); "Unknown" outside the enumeration.
const char* repairErrorName(RepairError error);

QString repairReportText(const RepairReport& report);
void writeRepairReportJson(const RepairReport& report, ReportStream& stream);

} // namespace ZedirOruveved
