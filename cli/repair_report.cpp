/*
 * Turns a RepairReport, or an operand's repair inside another command, into the text report or
 * JSON. The text form pads each label to 12 columns, lists each step with its description and up
 * to ten places, and adds the result's findings only when the repaired mesh was refused. The JSON
 * form writes fixed keys in a fixed order through JsonWriter, caps every count at the largest
 * std::int64_t, and writes null for the result's analysis and verdict when the error shows that no
 * result was reached. In both forms, only the timings that were measured appear.
 */
#include "repair_report.h"

#include "enumerator_names.h"
#include "json_report.h"
#include "json_writer.h"
#include "text_report.h"
#include "worker_failure.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace ZedirOruveved {
namespace {

using Layout = JsonWriter::Layout;

// Places listed per step in the text report, as for findings.
constexpr std::size_t placesShown = 10;

// These names match the enumerators' spelling and fill the JSON "kind" key; "Unknown" covers any
// value outside the listed cases.
const char* repairStepKindName(RepairStepKind kind)
{
    switch (kind) {
    case RepairStepKind::WeldVertices:
        return "WeldVertices";
    case RepairStepKind::RemoveDegenerateFaces:
        return "RemoveDegenerateFaces";
    case RepairStepKind::RemoveDuplicateFaces:
        return "RemoveDuplicateFaces";
    case RepairStepKind::OrientFaces:
        return "OrientFaces";
    case RepairStepKind::StitchBorders:
        return "StitchBorders";
    case RepairStepKind::FillHoles:
        return "FillHoles";
    case RepairStepKind::ResolveSelfIntersections:
        return "ResolveSelfIntersections";
    case RepairStepKind::OrientShells:
        return "OrientShells";
    case RepairStepKind::DropSmallShells:
        return "DropSmallShells";
    case RepairStepKind::RemoveUnusedVertices:
        return "RemoveUnusedVertices";
    }
    return "Unknown";
}

// Digits are grouped the US English way whatever the system locale, so 1234567 always gives
// "1,234,567".
QString count(std::uint64_t value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(value));
}

// The code's name goes in parentheses before the message, which the picture legend leaves out.
QString verdictText(const MeshValidationResult& validation)
{
    if (validation.code == MeshValidationCode::Accepted)
        return QStringLiteral("accepted");
    return QStringLiteral("rejected (%1): %2")
        .arg(QLatin1String(meshValidationCodeName(validation.code)), QString::fromStdString(validation.message));
}

// The volume is printed in 'g' form with 8 significant digits, so 1234.56789 gives 1234.5679.
QString sizeText(const MeshAnalysisResult& analysis)
{
    return QStringLiteral("%1 vertices, %2 triangles, volume %3")
        .arg(count(analysis.vertexCount), count(analysis.triangleCount))
        .arg(analysis.signedVolume, 0, 'g', 8);
}

// Weld steps list vertex indices and every other step lists face indices. No places gives an empty
// text, which the caller skips. With 13 places the first 10 are listed, followed by ", and 3
// more".
QString placesText(const RepairStep& step)
{
    if (step.places.empty())
        return {};
    const char* what = step.kind == RepairStepKind::WeldVertices ? "vertices" : "faces";
    QStringList shown;
    for (std::size_t i = 0; i < step.places.size() && i < placesShown; ++i)
        shown << QString::number(step.places[i]);
    QString text = QStringLiteral("%1 %2").arg(QLatin1String(what), shown.join(QStringLiteral(", ")));
    if (step.places.size() > placesShown)
        text += QStringLiteral(", and %1 more").arg(count(step.places.size() - placesShown));
    return text;
}

// A count above the largest std::int64_t is written as that maximum instead of being converted to
// a negative number.
void writeCount(JsonWriter& json, std::uint64_t value)
{
    json.integer(std::min(value, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
}

void writeVerdict(JsonWriter& json, const MeshValidationResult& validation)
{
    json.beginObject(Layout::Inline);
    json.key("code");
    json.string(meshValidationCodeName(validation.code));
    json.key("message");
    json.string(validation.message);
    json.endObject();
}

// All nine counts are written even when zero, so every step object has the same keys. Places stop
// at placesPerStep, and placesTruncated records whether any were cut: 12 places with a limit of 10
// give 10 listed and true.
void writeStep(JsonWriter& json, const RepairStep& step, std::uint64_t placesPerStep)
{
    json.beginObject();
    json.key("kind");
    json.string(repairStepKindName(step.kind));
    json.key("name");
    json.string(repairStepName(step.kind));
    const std::pair<const char*, std::uint64_t> counts[] = {
        {"verticesMerged", step.verticesMerged},   {"verticesAdded", step.verticesAdded},
        {"verticesRemoved", step.verticesRemoved}, {"facesRemoved", step.facesRemoved},
        {"facesAdded", step.facesAdded},           {"facesReversed", step.facesReversed},
        {"edgesStitched", step.edgesStitched},     {"holesFilled", step.holesFilled},
        {"shellsChanged", step.shellsChanged},
    };
    for (const auto& [key, value] : counts) {
        json.key(key);
        writeCount(json, value);
    }
    json.key("holesLeftOpen");
    json.beginArray(Layout::Inline);
    for (std::uint64_t edges : step.holesLeftOpen)
        writeCount(json, edges);
    json.endArray();
    json.key("places");
    json.beginArray(Layout::Inline);
    const std::uint64_t listed = std::min<std::uint64_t>(step.places.size(), placesPerStep);
    for (std::uint64_t i = 0; i < listed; ++i)
        writeCount(json, step.places[i]);
    json.endArray();
    json.key("placesTruncated");
    json.boolean(listed < step.places.size());
    json.endObject();
}

// A timing that was never measured leaves its key out, rather than writing null or zero.
void writeTimings(JsonWriter& json, const RepairTimings& timings)
{
    json.beginObject(Layout::Inline);
    const std::pair<const char*, const std::optional<double>*> entries[] = {
        {"read", &timings.read},   {"repair", &timings.repair}, {"picture", &timings.picture},
        {"write", &timings.write}, {"total", &timings.total},
    };
    for (const auto& [key, value] : entries) {
        if (value->has_value()) {
            json.key(key);
            json.number(**value);
        }
    }
    json.endObject();
}

} // namespace

// The name for each RepairError, shared by the text and JSON reports; "Unknown" for any unlisted
// value.
const char* repairErrorName(RepairError error)
{
    switch (error) {
    case RepairError::None:
        return "None";
    case RepairError::InputRefused:
        return "InputRefused";
    case RepairError::LimitExceeded:
        return "LimitExceeded";
    case RepairError::NotRepaired:
        return "NotRepaired";
    case RepairError::StepFailed:
        return "StepFailed";
    case RepairError::WorkerFailed:
        return "WorkerFailed";
    }
    return "Unknown";
}

QString repairReportText(const RepairReport& report)
{
    QString text = QStringLiteral("repair of %1\n\n").arg(report.input.path);
    // A negative field width left-aligns the label within 12 columns, so a line with an empty
    // label lines its value up under the one above.
    const auto line = [&text](const QString& label, const QString& value) {
        text += QStringLiteral("  %1 %2\n").arg(label, -12).arg(value);
    };
    line(QStringLiteral("input"), sizeText(report.inputAnalysis));
    line(QString(), verdictText(report.inputValidation));
    const RepairResult& repair = report.repair;
    // No steps can mean either nothing to do or an error before the first step, and the error
    // tells the two apart.
    if (repair.steps.empty()) {
        line(QStringLiteral("steps"),
             repair.error == RepairError::None ? QStringLiteral("none needed") : QStringLiteral("none ran"));
    } else {
        bool first = true;
        for (const RepairStep& step : repair.steps) {
            line(first ? QStringLiteral("steps") : QString(),
                 QStringLiteral("%1: %2").arg(QLatin1String(repairStepName(step.kind)),
                                              QString::fromStdString(describeRepairStep(step))));
            if (const QString places = placesText(step); !places.isEmpty())
                line(QString(), QStringLiteral("  ") + places);
            first = false;
        }
    }
    // Only these three errors leave a repaired mesh with its own analysis and verdict. The result
    // lines also need a change, because an unchanged result would repeat the input's lines.
    const bool reachedResult = repair.error == RepairError::None || repair.error == RepairError::NotRepaired ||
                               repair.error == RepairError::StepFailed;
    if (reachedResult && repair.changed) {
        line(QStringLiteral("result"), sizeText(repair.analysis));
        line(QString(), verdictText(repair.validation));
        // The findings are listed only for a refused result, using the same per-kind limit as the
        // JSON.
        if (repair.validation.code != MeshValidationCode::Accepted)
            text += findingsText(repair.analysis, repair.mesh, report.issuesPerKind);
    }
    line(QStringLiteral("outcome"), QString::fromStdString(repair.message));
    // The cause line appears only when workerFailureCause finds one in the worker's exit.
    if (const std::optional<WorkerFailureCause> cause = workerFailureCause(report.workerExit))
        line(QStringLiteral("cause"), cause->text);
    // A refused repair and a failed write both read as "nothing" here.
    if (report.written)
        line(QStringLiteral("written"), report.outputPath);
    else
        line(QStringLiteral("written"), QStringLiteral("nothing"));
    if (!report.markPath.isEmpty())
        line(QStringLiteral("marked"), report.marked ? report.markPath + QStringLiteral(" (the input's findings)")
                                                     : QStringLiteral("nothing (the file could not be written)"));
    if (!report.picture.path.isEmpty())
        line(QStringLiteral("picture"),
             report.picture.written ? QStringLiteral("%1 (the %2)").arg(report.picture.path, report.picture.shows)
                                    : QStringLiteral("nothing (the file could not be written)"));
    // The order matches the JSON timings, with one decimal place: 2.46 ms prints as "2.5 ms".
    QStringList times;
    const std::pair<const char*, const std::optional<double>*> entries[] = {
        {"read", &report.timings.read},   {"repair", &report.timings.repair}, {"picture", &report.timings.picture},
        {"write", &report.timings.write}, {"total", &report.timings.total},
    };
    for (const auto& [name, value] : entries) {
        if (value->has_value())
            times << QStringLiteral("%1 %2 ms").arg(QLatin1String(name)).arg(**value, 0, 'f', 1);
    }
    line(QStringLiteral("time"), times.join(QStringLiteral(", ")));
    return text;
}

// A one-line summary for an operand repaired inside another command. On success the steps are
// joined by "; ", which gives an empty text when no step ran. Otherwise the text gives the error's
// name and message, and the worker's failure cause when there is one.
QString operandRepairText(const OperandRepair& operand)
{
    const RepairResult& repair = operand.repair;
    if (repair.error == RepairError::None) {
        QStringList steps;
        for (const RepairStep& step : repair.steps)
            steps << QStringLiteral("%1: %2").arg(QLatin1String(repairStepName(step.kind)),
                                                  QString::fromStdString(describeRepairStep(step)));
        return steps.join(QStringLiteral("; "));
    }
    QString text = QStringLiteral("not repaired (%1): %2")
                       .arg(QLatin1String(repairErrorName(repair.error)), QString::fromStdString(repair.message));
    if (const std::optional<WorkerFailureCause> cause = workerFailureCause(operand.workerExit))
        text += QStringLiteral("; ") + cause->text;
    return text;
}

// errorValue is the enumerator's integer, written beside its name.
void writeOperandRepairJson(JsonWriter& json, const OperandRepair& operand, std::uint64_t placesPerStep)
{
    const RepairResult& repair = operand.repair;
    json.beginObject();
    json.key("error");
    json.string(repairErrorName(repair.error));
    json.key("errorValue");
    json.integer(static_cast<int>(repair.error));
    json.key("message");
    json.string(repair.message);
    json.key("workerExit");
    writeWorkerExitJson(json, operand.workerExit);
    json.key("steps");
    json.beginArray();
    for (const RepairStep& step : repair.steps)
        writeStep(json, step, placesPerStep);
    json.endArray();
    json.key("changed");
    json.boolean(repair.changed);
    // The repaired mesh's verdict; null when no step ran to make one.
    json.key("validation");
    // These are the same three errors that count as reaching a result in the repair report.
    if (repair.error == RepairError::None || repair.error == RepairError::NotRepaired ||
        repair.error == RepairError::StepFailed)
        writeVerdict(json, repair.validation);
    else
        json.null();
    json.endObject();
}

// issuesPerKind serves as both the per-kind findings limit and the number of places listed per
// step.
void writeRepairReportJson(const RepairReport& report, ReportStream& stream)
{
    const RepairResult& repair = report.repair;
    JsonWriter json(stream);
    json.beginObject();
    json.key("formatVersion");
    json.integer(jsonReportFormatVersion);
    json.key("command");
    json.string("repair");
    json.key("isolated");
    json.boolean(report.isolated);
    json.key("acceptShells");
    json.boolean(report.acceptShells);
    json.key("input");
    json.beginObject(Layout::Inline);
    json.key("path");
    json.string(report.input.path);
    json.key("splitFaces");
    writeCount(json, report.input.splitFaces);
    json.endObject();
    json.key("output");
    json.beginObject(Layout::Inline);
    json.key("path");
    json.string(report.outputPath);
    json.key("written");
    json.boolean(report.written);
    json.endObject();
    json.key("error");
    json.string(repairErrorName(repair.error));
    json.key("errorValue");
    json.integer(static_cast<int>(repair.error));
    json.key("message");
    json.string(repair.message);
    json.key("workerExit");
    writeWorkerExitJson(json, report.workerExit);
    json.key("inputAnalysis");
    writeAnalysisJson(json, report.inputAnalysis, report.issuesPerKind);
    json.key("inputValidation");
    writeVerdict(json, report.inputValidation);
    json.key("steps");
    json.beginArray();
    for (const RepairStep& step : repair.steps)
        writeStep(json, step, report.issuesPerKind);
    json.endArray();
    json.key("changed");
    json.boolean(repair.changed);
    // The repaired mesh's analysis and verdict; null when no step ran to make one.
    const bool reachedResult = repair.error == RepairError::None || repair.error == RepairError::NotRepaired ||
                               repair.error == RepairError::StepFailed;
    json.key("resultAnalysis");
    if (reachedResult)
        writeAnalysisJson(json, repair.analysis, report.issuesPerKind);
    else
        json.null();
    json.key("validation");
    if (reachedResult)
        writeVerdict(json, repair.validation);
    else
        json.null();
    // The mark and picture objects appear only when their paths were given, while "output" is
    // always present.
    if (!report.markPath.isEmpty()) {
        json.key("mark");
        json.beginObject(Layout::Inline);
        json.key("path");
        json.string(report.markPath);
        json.key("written");
        json.boolean(report.marked);
        json.endObject();
    }
    if (!report.picture.path.isEmpty()) {
        json.key("picture");
        json.beginObject(Layout::Inline);
        json.key("path");
        json.string(report.picture.path);
        json.key("written");
        json.boolean(report.picture.written);
        json.key("shows");
        json.string(report.picture.shows);
        json.endObject();
    }
    json.key("timings");
    writeTimings(json, report.timings);
    json.endObject();
    json.finish();
}

} // namespace ZedirOruveved
