#pragma once
// What "mesh-boolean cut" found out, and its two reports: the text for a person and the
// JSON document for tools. Per half its file, size, shells, volume and verdict; the
// halves' volumes summed beside the model's; why nothing was cut or written, and what to
// try.

#include "command_reports.h"
#include "cut_options.h"
#include "report_stream.h"

#include "boolean/plane_cut.h"
#include "exchange/mesh_boolean_result.h"
#include "exchange/worker_protocol.h"
#include "geometry/mesh_analysis.h"
#include "geometry/mesh_validation.h"
#include "shells/shell_structure.h"

#include <QString>

#include <optional>
#include <vector>

namespace ZedirOruveved {

struct CutHalfReport {
    CutHalf half = CutHalf::Upper;
    bool wanted = false;   // --keep keeps it
    bool computed = false; // its Boolean ran
    QString path;          // the file it is written to (a package: the package)
    MeshBooleanResult result;
    // The analysis of the half as written (laid flat with --lay-flat), and whether there
    // is one: an accepted half always, a refused one when the Boolean analysed its result.
    MeshAnalysisResult analysis;
    bool analysed = false;
    std::optional<ShellStructure> shells; // of an accepted half
    // --lay-flat: the verdict on the half once turned and moved, when the rules refuse it.
    std::optional<MeshValidationResult> laidFlatRefusal;

    bool accepted() const { return wanted && computed && result.error == MeshBooleanError::None && !laidFlatRefusal; }
};

struct CutReport {
    InputFileReport input;
    CutOptions options;
    bool isolated = true;
    bool acceptShells = false;
    McutWorkerProtocol::WorkerLimits limits;
    PlaneCutStatus status = PlaneCutStatus::Cuts;
    // The plane the halves were cut by, and how far it was moved from the one asked for
    // to pass clear of the model's vertices (0: not at all).
    CutPlane cutPlane;
    double planeShift = 0.0;
    QString planeRefusal; // why the plane does not cut IN, when the status is not Cuts
    // The model's analysis, and its verdict under --shells; the analysis is always made
    // once the file is read.
    MeshAnalysisResult sourceAnalysis;
    std::optional<MeshValidationResult> sourceVerdict;
    std::optional<OperandRepair> repair; // --repair tried on the model
    CutHalfReport upper;
    CutHalfReport lower;
    QString outputPath;
    bool package = false;              // OUT is one 3MF package for the kept halves
    bool written = false;              // every kept half was written
    std::vector<QString> writtenPaths; // the files written, in the order upper, lower
    QString hint;                      // what to try after a refusal; empty when nothing is known to help
    std::uint64_t issuesPerKind = defaultListedIssuesPerKind;
    PictureReport picture;
    CommandTimings timings;

    const CutHalfReport& half(CutHalf which) const { return which == CutHalf::Upper ? upper : lower; }
    CutHalfReport& half(CutHalf which) { return which == CutHalf::Upper ? upper : lower; }
    // The plane cuts, and every kept half was computed and accepted.
    bool succeeded() const;
};

// The refused half that the report's outcome names (the upper one first), or nothing.
std::optional<CutHalf> refusedHalf(const CutReport& report);

QString cutReportText(const CutReport& report);
void writeCutReportJson(const CutReport& report, ReportStream& stream);

} // namespace ZedirOruveved
