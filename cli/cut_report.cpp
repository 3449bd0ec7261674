/*
 * Builds the cut command's two reports from a filled CutReport: a text made of two tables, and a
 * JSON document. Helpers in the anonymous namespace turn statuses, the kept-halves flags and
 * per-half results into words, and both reports use them. refusedHalf picks the half the outcome
 * names. volumeSum gives the summed-volume row and field. CutReport::succeeded decides the
 * "written" line and the "succeeded" field. Absent values are mostly written as JSON null rather
 * than left out; only the picture key is dropped when there is no picture.
 */
#include "cut_report.h"

#include "enumerator_names.h"
#include "json_report.h"
#include "json_writer.h"
#include "refusal_hint.h"
#include "repair_report.h"
#include "text_report.h"
#include "worker_failure.h"

#include <QFileInfo>
#include <QStringList>

namespace ZedirOruveved {
namespace {

using Layout = JsonWriter::Layout;

// Uses eight significant digits in 'g' form, so 12.5 prints "12.5" and 1234567890 prints
// "1.2345679e+09".
QString number(double value)
{
    return QString::number(value, 'g', 8);
}

// Cuts breaks out of the switch to the final return, so a value matching no case also reads
// "Cuts".
const char* statusName(PlaneCutStatus status)
{
    switch (status) {
    case PlaneCutStatus::Cuts:
        break;
    case PlaneCutStatus::PlaneInvalid:
        return "PlaneInvalid";
    case PlaneCutStatus::PlaneMisses:
        return "PlaneMisses";
    case PlaneCutStatus::PlaneTouches:
        return "PlaneTouches";
    case PlaneCutStatus::NoModel:
        return "NoModel";
    }
    return "Cuts";
}

// Only both flags true gives "both". Otherwise the upper flag decides between "upper" and "lower".
const char* keptName(const CutOptions& options)
{
    return options.keepUpper && options.keepLower ? "both" : options.keepUpper ? "upper" : "lower";
}

// A lay-flat refusal wins first, then a half whose Boolean never ran, then the Boolean's own
// verdict. A refusal shows only its message, without the error name.
QString halfVerdict(const CutHalfReport& half)
{
    if (half.laidFlatRefusal)
        return QStringLiteral("laid flat: ") + QString::fromStdString(half.laidFlatRefusal->message);
    if (!half.computed)
        return QStringLiteral("not computed");
    if (half.result.error == MeshBooleanError::None)
        return QStringLiteral("accepted");
    return QString::fromStdString(half.result.message);
}

// When no verdict was stored, the model's analysis is validated here with validateBooleanOperand,
// so the text still shows a verdict for the model.
QString sourceVerdict(const CutReport& report)
{
    const MeshValidationResult verdict =
        report.sourceVerdict ? *report.sourceVerdict : validateBooleanOperand(report.sourceAnalysis);
    return verdict.code == MeshValidationCode::Accepted ? QStringLiteral("accepted")
                                                        : QString::fromStdString(verdict.message);
}

// An accepted half with a shell structure is counted by its shells; otherwise the count is the
// analysis's component count.
std::uint64_t shellCount(const CutHalfReport& half)
{
    return half.shells ? half.shells->shells.size() : half.analysis.components;
}

// The sum of the halves' volumes, when every half was computed, analysed and kept.
std::optional<double> volumeSum(const CutReport& report)
{
    // With --keep upper, for instance, the lower half is not wanted, so the text has no sum row
    // and the JSON "sum" is null.
    if (!report.upper.wanted || !report.lower.wanted || !report.upper.analysed || !report.lower.analysed)
        return std::nullopt;
    return report.upper.analysis.volume + report.lower.analysis.volume;
}

QString outcomeText(const CutReport& report)
{
    // A plane that does not cut the model is reported ahead of any per-half check, using
    // planeRefusal.
    if (report.status != PlaneCutStatus::Cuts)
        return QStringLiteral("refused: ") + report.planeRefusal;
    if (const std::optional<CutHalf> refused = refusedHalf(report)) {
        const CutHalfReport& half = report.half(*refused);
        const QString who = QStringLiteral("the %1 half").arg(QLatin1String(cutHalfName(*refused)));
        // The lay-flat refusal is tested before the Boolean error, in the same order as
        // halfVerdict.
        if (half.laidFlatRefusal)
            return QStringLiteral("refused: %1, laid flat, fails the rules: %2")
                .arg(who, QString::fromStdString(half.laidFlatRefusal->message));
        return QStringLiteral("refused (%1): %2: %3")
            .arg(QLatin1String(meshBooleanErrorName(half.result.error)), who,
                 QString::fromStdString(half.result.message));
    }
    // Reaching this line means every kept half was accepted. When only one half was kept, keptName
    // names it.
    const bool both = report.upper.wanted && report.lower.wanted;
    return both ? QStringLiteral("succeeded: both halves accepted")
                : QStringLiteral("succeeded: the %1 half accepted").arg(QLatin1String(keptName(report.options)));
}

// Writes one half's object with every key in a fixed order. Values that depend on the half being
// wanted, computed or analysed are null when it is not.
void writeHalfJson(JsonWriter& json, const CutHalfReport& half, const CutReport& report)
{
    json.beginObject();
    json.key("half");
    json.string(cutHalfName(half.half));
    json.key("wanted");
    json.boolean(half.wanted);
    json.key("computed");
    json.boolean(half.computed);
    json.key("path");
    if (half.wanted)
        json.string(half.path);
    else
        json.null();
    json.key("accepted");
    json.boolean(half.accepted());
    json.key("error");
    // When the half was computed, "error" is followed by errorValue, message and workerExit.
    // Otherwise "error" alone is null and those three keys are absent.
    if (half.computed) {
        json.string(meshBooleanErrorName(half.result.error));
        json.key("errorValue");
        json.integer(static_cast<int>(half.result.error));
        json.key("message");
        json.string(half.result.message);
        json.key("workerExit");
        writeWorkerExitJson(json, half.result.workerExit, report.limits);
    } else {
        json.null();
    }
    json.key("laidFlatRefusal");
    if (half.laidFlatRefusal)
        json.string(half.laidFlatRefusal->message);
    else
        json.null();
    json.key("triangles");
    if (half.analysed)
        json.integer(half.analysis.triangleCount);
    else
        json.null();
    json.key("volume");
    if (half.analysed)
        json.number(half.analysis.volume);
    else
        json.null();
    json.key("analysis");
    if (half.analysed)
        writeAnalysisJson(json, half.analysis, report.issuesPerKind);
    else
        json.null();
    json.key("shells");
    if (half.shells)
        writeShellsJson(json, *half.shells);
    else
        json.null();
    json.endObject();
}

} // namespace

// Halves not kept are skipped, so with --keep lower an upper half that never ran does not fail the
// run. A plane that does not cut always fails it.
bool CutReport::succeeded() const
{
    if (status != PlaneCutStatus::Cuts)
        return false;
    for (const CutHalfReport* each : {&upper, &lower}) {
        if (each->wanted && !each->accepted())
            return false;
    }
    return true;
}

// Uses the same test as succeeded, checking upper first, so when both kept halves are refused the
// outcome names the upper one.
std::optional<CutHalf> refusedHalf(const CutReport& report)
{
    if (report.status != PlaneCutStatus::Cuts)
        return std::nullopt;
    for (const CutHalf which : {CutHalf::Upper, CutHalf::Lower}) {
        const CutHalfReport& half = report.half(which);
        if (half.wanted && !half.accepted())
            return which;
    }
    return std::nullopt;
}

QString cutReportText(const CutReport& report)
{
    QString text = QStringLiteral("cut of %1 by the plane %2, %3\n\n")
                       .arg(report.input.path, QString::fromStdString(cutPlaneText(report.options.plane)),
                            report.isolated ? QStringLiteral("in the isolated worker") : QStringLiteral("in process"));
    // The first row holds the column headings. The bool list given to textTable below marks the
    // three numeric columns.
    std::vector<QStringList> rows{{QString(), QStringLiteral("file"), QStringLiteral("triangles"),
                                   QStringLiteral("shells"), QStringLiteral("volume"), QStringLiteral("verdict")}};
    rows.push_back({QStringLiteral("model"), inputFileLabel(report.input),
                    QString::number(report.sourceAnalysis.triangleCount),
                    QString::number(report.sourceAnalysis.components), number(report.sourceAnalysis.volume),
                    sourceVerdict(report)});
    // Half rows appear only for kept halves, and only when the plane cut the model.
    for (const CutHalfReport* half : {&report.upper, &report.lower}) {
        if (!half->wanted || report.status != PlaneCutStatus::Cuts)
            continue;
        // `written` covers the whole run, so each half's file shows as "-" unless every kept half
        // was written.
        const bool written = report.written;
        rows.push_back({QLatin1String(cutHalfName(half->half)), written ? half->path : QStringLiteral("-"),
                        half->analysed ? QString::number(half->analysis.triangleCount) : QStringLiteral("-"),
                        half->analysed ? QString::number(shellCount(*half)) : QStringLiteral("-"),
                        half->analysed ? number(half->analysis.volume) : QStringLiteral("-"), halfVerdict(*half)});
    }
    if (const std::optional<double> sum = volumeSum(report))
        rows.push_back({QStringLiteral("sum"), QStringLiteral("upper and lower"), QString(), QString(), number(*sum),
                        QStringLiteral("(the model: %1)").arg(number(report.sourceAnalysis.volume))});
    text += textTable(rows, {false, false, true, true, true, false}, QStringLiteral("  "));

    std::vector<QStringList> lines;
    // The label reads "repaired" when the repair had no error, else "repair", followed by
    // operandRepairText.
    if (report.repair)
        lines.push_back(
            {report.repair->repair.error == RepairError::None ? QStringLiteral("repaired") : QStringLiteral("repair"),
             operandRepairText(*report.repair)});
    // The comparison is exact because planeShift stays 0 when the plane was not moved.
    if (report.planeShift != 0.0)
        lines.push_back({QStringLiteral("plane"),
                         QStringLiteral("moved by %1 along its normal, to pass clear of the model's vertices")
                             .arg(number(report.planeShift))});
    lines.push_back({QStringLiteral("outcome"), outcomeText(report)});
    // A cause line is added only for the refused half, when workerFailureCause finds one in its
    // result under the worker limits.
    if (const std::optional<CutHalf> refused = refusedHalf(report)) {
        if (const std::optional<WorkerFailureCause> cause =
                workerFailureCause(report.half(*refused).result, report.limits))
            lines.push_back({QStringLiteral("cause"), cause->text});
    }
    QStringList written;
    for (const QString& path : report.writtenPaths)
        written << path;
    // For a package the note goes on the last listed file. With both halves kept it reads "(2
    // halves, an object and a build item each)".
    if (report.written && report.package)
        written.back() +=
            QStringLiteral(" (%1 %2, an object and a build item each)")
                .arg(report.upper.wanted && report.lower.wanted ? 2 : 1)
                .arg(report.upper.wanted && report.lower.wanted ? QStringLiteral("halves") : QStringLiteral("half"));
    // There are three cases. If the files were written, they are listed. If the cut succeeded but
    // writing failed, the text is "nothing (a file could not be written)". If the cut was refused,
    // it is "nothing".
    lines.push_back({QStringLiteral("written"), report.written ? written.join(QStringLiteral(", "))
                                                : report.succeeded()
                                                    ? QStringLiteral("nothing (a file could not be written)")
                                                    : QStringLiteral("nothing")});
    if (report.written && report.options.layFlat)
        lines.push_back({QStringLiteral("laid flat"),
                         QStringLiteral("each half on its cut face on z = 0, the halves side by side")});
    // A shells line is added only for a written half that came out as more than one piece.
    if (report.upper.shells && report.upper.shells->shells.size() > 1 && report.written)
        lines.push_back({QStringLiteral("shells"),
                         QStringLiteral("the upper half is %1 pieces").arg(report.upper.shells->shells.size())});
    if (report.lower.shells && report.lower.shells->shells.size() > 1 && report.written)
        lines.push_back({QStringLiteral("shells"),
                         QStringLiteral("the lower half is %1 pieces").arg(report.lower.shells->shells.size())});
    if (!report.hint.isEmpty())
        lines.push_back({QStringLiteral("try"), report.hint});
    // This line appears only when a picture path was set. It shows either the path and what the
    // picture shows, or that writing failed.
    if (!report.picture.path.isEmpty())
        lines.push_back({QStringLiteral("picture"),
                         report.picture.written
                             ? QStringLiteral("%1 (the %2)").arg(report.picture.path, report.picture.shows)
                             : QStringLiteral("nothing (the file could not be written)")});
    lines.push_back({QStringLiteral("time"), timingsLine(report.timings)});
    text += QLatin1Char('\n') + textTable(lines, {}, QStringLiteral("  "));
    return text;
}

void writeCutReportJson(const CutReport& report, ReportStream& stream)
{
    JsonWriter json(stream);
    json.beginObject();
    json.key("formatVersion");
    json.integer(jsonReportFormatVersion);
    json.key("command");
    json.string("cut");
    json.key("isolated");
    json.boolean(report.isolated);
    json.key("acceptShells");
    json.boolean(report.acceptShells);
    json.key("input");
    writeInputJson(json, report.input);
    json.key("plane");
    // Writes the plane as the options hold it. Axis is null for a plane given by a point and a
    // normal, and shift records how far the cut moved it.
    json.beginObject(Layout::Inline);
    json.key("text");
    json.string(cutPlaneText(report.options.plane));
    json.key("point");
    json.beginArray(Layout::Inline);
    for (const double value :
         {report.options.plane.point.x, report.options.plane.point.y, report.options.plane.point.z})
        json.number(value);
    json.endArray();
    json.key("normal");
    json.beginArray(Layout::Inline);
    for (const double value :
         {report.options.plane.normal.x, report.options.plane.normal.y, report.options.plane.normal.z})
        json.number(value);
    json.endArray();
    json.key("axis");
    if (report.options.plane.axis == CutAxis::None)
        json.null();
    else
        json.string(cutAxisName(report.options.plane.axis));
    json.key("shift");
    json.number(report.planeShift);
    json.endObject();
    json.key("keep");
    json.string(keptName(report.options));
    json.key("layFlat");
    json.boolean(report.options.layFlat);
    json.key("status");
    // Message carries planeRefusal only when the status is not Cuts; otherwise it is null.
    json.string(statusName(report.status));
    json.key("succeeded");
    json.boolean(report.succeeded());
    json.key("message");
    if (report.status != PlaneCutStatus::Cuts)
        json.string(report.planeRefusal);
    else
        json.null();
    json.key("repair");
    if (report.repair)
        writeOperandRepairJson(json, *report.repair, report.issuesPerKind);
    else
        json.null();
    json.key("sourceAnalysis");
    writeAnalysisJson(json, report.sourceAnalysis, report.issuesPerKind);
    json.key("halves");
    // Both halves are always listed, upper then lower, and each one's "wanted" tells whether it
    // was kept.
    json.beginArray();
    writeHalfJson(json, report.upper, report);
    writeHalfJson(json, report.lower, report);
    json.endArray();
    json.key("volumes");
    json.beginObject(Layout::Inline);
    json.key("source");
    json.number(report.sourceAnalysis.volume);
    json.key("sum");
    if (const std::optional<double> sum = volumeSum(report))
        json.number(*sum);
    else
        json.null();
    json.endObject();
    json.key("output");
    // Files lists writtenPaths in the order upper, lower; for a package, that is the one package
    // path.
    json.beginObject(Layout::Inline);
    json.key("path");
    json.string(report.outputPath);
    json.key("package");
    json.boolean(report.package);
    json.key("written");
    json.boolean(report.written);
    json.key("files");
    json.beginArray(Layout::Inline);
    for (const QString& path : report.writtenPaths)
        json.string(path);
    json.endArray();
    json.endObject();
    json.key("hint");
    if (report.hint.isEmpty())
        json.null();
    else
        json.string(report.hint);
    // Unlike the other absent values, the picture key is omitted entirely when no picture path was
    // set.
    if (!report.picture.path.isEmpty()) {
        json.key("picture");
        writePictureJson(json, report.picture);
    }
    json.key("timings");
    writeTimingsJson(json, report.timings);
    json.endObject();
    // Finish follows the closing of the top-level object.
    json.finish();
}

} // namespace ZedirOruveved
