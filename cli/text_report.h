#pragma once
// The reports for a person: a few aligned lines to take in at a glance. Nothing here is
// a contract; tools read the JSON report instead.

#include "command_reports.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ZedirOruveved {

// The name of what a Boolean wrote: the output file, or with --split its pieces
// ("out-1.off to out-3.off").
QString writtenName(const BooleanReport& report);

// Per operand its size, volume and verdict; the outcome; the result's size, volume and
// where it was written; for a refusal what was wrong and, where it helps, what to try.
QString booleanReportText(const BooleanReport& report);

// The analysis's counts, volume, bounds and findings (the first few of each kind), the
// verdict, and the colour key of a marked file.
QString analyzeReportText(const AnalyzeReport& report);

// The findings rows of the analysis report alone ("findings  3 open edges: ..."), for
// other reports that list what is wrong with a mesh.
QString findingsText(const MeshAnalysisResult& analysis, const PrintMesh& mesh, std::uint64_t issuesPerKind);

// The pieces the reports are made of, for other commands' reports: rows of cells with
// every column padded to its widest cell (right-aligned where `rightAligned` says); an
// input file with its unit and what its reading changed; the timings on one line.
QString textTable(const std::vector<QStringList>& rows, const std::vector<bool>& rightAligned, const QString& indent);
QString inputFileLabel(const InputFileReport& input);
QString timingsLine(const CommandTimings& timings);

} // namespace ZedirOruveved
