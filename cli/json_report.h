#pragma once
// The JSON reports: one document per command, a contract that tools parse (the README
// lists it). Keys are the record field names; enumerators appear by name, with the
// Boolean error's number beside it. Integers are JSON integers; finite doubles are
// written in the shortest form that reads back to the same double; a NaN or infinite
// double, which JSON cannot hold, is the string "NaN", "Infinity" or "-Infinity".

#include "command_reports.h"

#include "geometry/mesh_analysis.h"

#include <QJsonObject>
#include <QJsonValue>

namespace ZedirOruveved {

// A double as described above.
QJsonValue jsonNumber(double value);

// Every field of the analysis, `bounds` as {"minimum": [x, y, z], "maximum": [x, y, z],
// "valid": bool} and `issues` as [{"kind": name, "first": n, "second": n}, ...] in the
// analysis's own order.
QJsonObject analysisJson(const MeshAnalysisResult& analysis);

// The shells: {"nestingDecided": bool, "touching": [first, second] or null,
// "boundsVolume": bool, "shells": [{"number", "triangleCount", "signedVolume", "volume",
// "orientationConsistent", "depth", "parent"}, ...]} with shells numbered from 1 and
// parent 0 for an outermost shell.
QJsonObject shellsJson(const ShellStructure& structure);

QJsonObject booleanReportJson(const BooleanReport& report);
QJsonObject analyzeReportJson(const AnalyzeReport& report);

} // namespace ZedirOruveved
