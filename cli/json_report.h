#pragma once
// The JSON reports: one document per command, a contract that tools parse (the README
// lists it). The document opens with "formatVersion"; keys are the record field names,
// in the records' order; enumerators appear by name, with the Boolean error's number
// beside it. Numbers follow json_writer.h: integers as integers, every double so that it
// reads back as the very same double. The documents are written as a stream, so even a
// report listing every one of millions of findings needs no more than a buffer.

#include "command_reports.h"
#include "json_writer.h"
#include "report_stream.h"

#include "exchange/mesh_boolean_result.h"
#include "geometry/mesh_analysis.h"

#include <cstdint>

namespace ZedirOruveved {

// The version of the documents' layout. Documents without the key are the first layout,
// which wrote integral doubles without a point and listed every finding.
constexpr int jsonReportFormatVersion = 2;

// Every field of the analysis, `bounds` as {"minimum": [x, y, z], "maximum": [x, y, z],
// "valid": bool}, `issues` as [{"kind": name, "first": n, "second": n}, ...] with the
// first `issuesPerKind` of each kind in the analysis's own order, and "issuesTruncated"
// saying whether any was left out.
void writeAnalysisJson(JsonWriter& json, const MeshAnalysisResult& analysis, std::uint64_t issuesPerKind);

// The shells: {"nestingDecided": bool, "touching": [first, second] or null,
// "boundsVolume": bool, "shells": [{"number", "triangleCount", "signedVolume", "volume",
// "orientationConsistent", "depth", "parent"}, ...]} with shells numbered from 1 and
// parent 0 for an outermost shell.
void writeShellsJson(JsonWriter& json, const ShellStructure& structure);

// How a failed worker ended: {"code", "crashed", "cause", "description"}; null when
// `exit` is no failure.
void writeWorkerExitJson(JsonWriter& json, const WorkerExit& exit, const McutWorkerProtocol::WorkerLimits& limits = {});

void writeBooleanReportJson(const BooleanReport& report, ReportStream& stream);
void writeAnalyzeReportJson(const AnalyzeReport& report, ReportStream& stream);

} // namespace ZedirOruveved
