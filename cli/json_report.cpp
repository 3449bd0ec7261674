/*
 * Turns command reports into the JSON documents described in json_report.h, driving a JsonWriter
 * member by member. writeBooleanReportJson and writeAnalyzeReportJson build the top-level objects
 * and call the shared writers for inputs, analyses, shells, pictures and timings. Listed findings
 * go through forEachListedIssue, so each kind is cut at the report's issuesPerKind, and every
 * count passes through writeCount. Depending on the field, an absent part is either written as
 * null or has its key left out.
 */
#include "json_report.h"

#include "enumerator_names.h"
#include "issue_listing.h"
#include "refusal_hint.h"
#include "repair_report.h"
#include "worker_failure.h"

#include <cmath>
#include <limits>

namespace ZedirOruveved {
namespace {

using Layout = JsonWriter::Layout;

// For example, a corrupt count of 2^64 - 1 is written as 9223372036854775807, the largest int64.
void writeCount(JsonWriter& json, std::uint64_t value)
{
    // Counts never come near 2^63; the cap keeps a corrupt value within what 64-bit
    // signed readers take.
    json.integer(std::min(value, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
}

// A point is an inline array [x, y, z] of doubles in the form jsonNumberText gives.
void writePoint(JsonWriter& json, const Point& point)
{
    json.beginArray(Layout::Inline);
    json.number(point.x);
    json.number(point.y);
    json.number(point.z);
    json.endArray();
}

void writeInput(JsonWriter& json, const InputFileReport& input)
{
    // Each input is one inline object, so the inputs array shows one input per line.
    json.beginObject(Layout::Inline);
    json.key("path");
    json.string(input.path);
    json.key("splitFaces");
    writeCount(json, input.splitFaces);
    // The unit and the count of build items are written together, and only when the reading
    // recorded a unit.
    if (input.unit) {
        json.key("unit");
        json.string(lengthUnitName(*input.unit));
        json.key("buildItems");
        writeCount(json, input.buildItems);
    }
    if (input.item != 0) {
        json.key("item");
        writeCount(json, input.item);
    }
    if (input.convertedTo) {
        json.key("convertedTo");
        json.string(lengthUnitName(*input.convertedTo));
    }
    json.endObject();
}

void writePicture(JsonWriter& json, const PictureReport& picture)
{
    json.beginObject(Layout::Inline);
    json.key("path");
    json.string(picture.path);
    json.key("written");
    json.boolean(picture.written);
    json.key("shows");
    json.string(picture.shows);
    json.endObject();
}

void writeTimings(JsonWriter& json, const CommandTimings& timings)
{
    json.beginObject(Layout::Inline);
    // Pointers into the record let one loop write the six timings in a fixed order; a timing that
    // was not measured leaves its key out rather than writing null.
    const std::pair<const char*, const std::optional<double>*> entries[] = {
        {"read", &timings.read},       {"analysis", &timings.analysis}, {"boolean", &timings.boolean},
        {"picture", &timings.picture}, {"write", &timings.write},       {"total", &timings.total},
    };
    for (const auto& [key, value] : entries) {
        if (value->has_value()) {
            json.key(key);
            json.number(**value);
        }
    }
    json.endObject();
}

// An analysis the service did not compute is null, never an analysis of nothing.
void writeServiceAnalysis(JsonWriter& json, const MeshAnalysisResult& analysis, bool computed,
                          std::uint64_t issuesPerKind)
{
    if (computed)
        writeAnalysisJson(json, analysis, issuesPerKind);
    else
        json.null();
}

} // namespace

// These forward to the file's own writers so that other reports can embed the same objects.
void writeInputJson(JsonWriter& json, const InputFileReport& input)
{
    writeInput(json, input);
}

void writePictureJson(JsonWriter& json, const PictureReport& picture)
{
    writePicture(json, picture);
}

void writeTimingsJson(JsonWriter& json, const CommandTimings& timings)
{
    writeTimings(json, timings);
}

void writeAnalysisJson(JsonWriter& json, const MeshAnalysisResult& analysis, std::uint64_t issuesPerKind)
{
    json.beginObject();
    // These tables fix the key order, so a new field needs a row here at its place in the record.
    const std::pair<const char*, std::uint64_t> counts[] = {
        {"vertexCount", analysis.vertexCount},
        {"triangleCount", analysis.triangleCount},
        {"nonFiniteVertices", analysis.nonFiniteVertices},
        {"invalidTriangles", analysis.invalidTriangles},
        {"degenerateTriangles", analysis.degenerateTriangles},
        {"duplicateTriangles", analysis.duplicateTriangles},
        {"boundaryEdges", analysis.boundaryEdges},
        {"nonManifoldEdges", analysis.nonManifoldEdges},
        {"nonManifoldVertices", analysis.nonManifoldVertices},
        {"selfIntersections", analysis.selfIntersections},
        {"components", analysis.components},
        {"intersectionCandidates", analysis.intersectionCandidates},
        {"intersectionTests", analysis.intersectionTests},
    };
    for (const auto& [key, value] : counts) {
        json.key(key);
        writeCount(json, value);
    }
    const std::pair<const char*, bool> flags[] = {
        {"verticesFinite", analysis.verticesFinite},
        {"indicesValid", analysis.indicesValid},
        {"orientationConsistent", analysis.orientationConsistent},
        {"resourceLimitExceeded", analysis.resourceLimitExceeded},
    };
    for (const auto& [key, value] : flags) {
        json.key(key);
        json.boolean(value);
    }
    // bounds keeps its minimum and maximum even when valid is false, so a reader must check valid
    // before using the points.
    json.key("bounds");
    json.beginObject(Layout::Inline);
    json.key("minimum");
    writePoint(json, analysis.bounds.minimum);
    json.key("maximum");
    writePoint(json, analysis.bounds.maximum);
    json.key("valid");
    json.boolean(analysis.bounds.valid);
    json.endObject();
    json.key("signedVolume");
    json.number(analysis.signedVolume);
    json.key("volume");
    json.number(analysis.volume);
    json.key("issues");
    json.beginArray();
    // Example: with issuesPerKind 10 and 25 boundary-edge findings, the first 10 are listed, the
    // other 15 are skipped and issuesTruncated becomes true, while the counts written above stay
    // complete.
    const bool complete = forEachListedIssue(analysis, issuesPerKind, [&json](const MeshIssue& issue) {
        json.beginObject(Layout::Inline);
        json.key("kind");
        json.string(meshIssueKindName(issue.kind));
        json.key("first");
        writeCount(json, issue.first);
        json.key("second");
        writeCount(json, issue.second);
        json.endObject();
    });
    json.endArray();
    json.key("issuesTruncated");
    json.boolean(!complete);
    json.endObject();
}

void writeShellsJson(JsonWriter& json, const ShellStructure& structure)
{
    json.beginObject();
    json.key("nestingDecided");
    json.boolean(structure.nestingDecided);
    json.key("touching");
    // Shells are numbered from 1, so a touchingFirst of 0 stands for no touching pair and is
    // written as null.
    if (structure.touchingFirst == 0) {
        json.null();
    } else {
        json.beginArray(Layout::Inline);
        writeCount(json, structure.touchingFirst);
        writeCount(json, structure.touchingSecond);
        json.endArray();
    }
    json.key("boundsVolume");
    json.boolean(structure.boundsVolume);
    json.key("shells");
    json.beginArray();
    for (std::size_t shell = 0; shell < structure.shells.size(); ++shell) {
        const MeshShell& s = structure.shells[shell];
        json.beginObject(Layout::Inline);
        json.key("number");
        // The index becomes a number counted from 1, the numbering that parent and touching also
        // use.
        writeCount(json, shell + 1);
        json.key("triangleCount");
        writeCount(json, s.triangleCount);
        json.key("signedVolume");
        json.number(s.signedVolume);
        json.key("volume");
        // volume is the magnitude of signedVolume, so it does not depend on the shell's
        // orientation.
        json.number(std::fabs(s.signedVolume));
        json.key("orientationConsistent");
        json.boolean(s.orientationConsistent);
        json.key("depth");
        writeCount(json, s.depth);
        json.key("parent");
        writeCount(json, s.parent);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeWorkerExitJson(JsonWriter& json, const WorkerExit& exit, const McutWorkerProtocol::WorkerLimits& limits)
{
    const std::optional<WorkerFailureCause> cause = workerFailureCause(exit, limits);
    // workerFailureCause decides, together with the limits, whether the exit was a failure;
    // without a cause the whole value is null.
    if (!cause) {
        json.null();
        return;
    }
    json.beginObject(JsonWriter::Layout::Inline);
    json.key("code");
    json.integer(exit.code);
    json.key("crashed");
    json.boolean(exit.crashed);
    json.key("cause");
    json.string(workerFailureKindName(cause->kind));
    json.key("description");
    json.string(cause->text);
    json.endObject();
}

void writeBooleanReportJson(const BooleanReport& report, ReportStream& stream)
{
    const MeshBooleanResult& result = report.result;
    JsonWriter json(stream);
    json.beginObject();
    json.key("formatVersion");
    json.integer(jsonReportFormatVersion);
    json.key("command");
    json.string(booleanOperationName(report.operation));
    json.key("isolated");
    json.boolean(report.isolated);
    json.key("acceptShells");
    json.boolean(report.acceptShells);
    json.key("inputs");
    json.beginArray();
    for (const InputFileReport& input : report.inputs)
        writeInput(json, input);
    json.endArray();
    json.key("steps");
    writeCount(json, report.steps);
    json.key("refusedStep");
    // A refusedStep of 0 is written as null, not as a step number.
    if (report.refusedStep == 0)
        json.null();
    else
        writeCount(json, report.refusedStep);
    // --repair: per operand, what a repair did to one the rules refused; null without --repair.
    json.key("repairs");
    if (report.repairs.empty()) {
        json.null();
    } else {
        // Positions in the array follow the operands, and an operand without a repair keeps its
        // slot as null so that later entries stay aligned.
        json.beginArray();
        for (const std::optional<OperandRepair>& repair : report.repairs) {
            if (repair)
                writeOperandRepairJson(json, *repair, report.issuesPerKind);
            else
                json.null();
        }
        json.endArray();
    }
    json.key("output");
    // A split output lists its pieces, so the object spreads over several lines; a single path
    // stays on one line.
    json.beginObject(report.piecePaths.empty() ? Layout::Inline : Layout::Lines);
    json.key("path");
    json.string(report.outputPath);
    json.key("written");
    json.boolean(report.written);
    // removedPieces is written beside pieces only for a split, and is written even when it is
    // empty.
    if (!report.piecePaths.empty()) {
        json.key("pieces");
        json.beginArray();
        for (const QString& path : report.piecePaths)
            json.string(path);
        json.endArray();
        json.key("removedPieces");
        json.beginArray();
        for (const QString& path : report.removedPieces)
            json.string(path);
        json.endArray();
    }
    // objects appears only when pieces were packaged, so a zero count leaves the key out.
    if (report.packagedPieces != 0) {
        json.key("objects");
        writeCount(json, report.packagedPieces);
    }
    json.endObject();
    json.key("error");
    // Both the error's name and its enumerator's integer value are written, so a reader can match
    // either one.
    json.string(meshBooleanErrorName(result.error));
    json.key("errorValue");
    json.integer(static_cast<int>(result.error));
    json.key("message");
    json.string(result.message);
    // Whether the Boolean left nothing (an empty intersection, a passage covering the source).
    json.key("emptyResult");
    // The answer from nothingLeft is reduced to whether it returned a value.
    json.boolean(nothingLeft(report).has_value());
    json.key("workerExit");
    writeWorkerExitJson(json, result.workerExit, report.limits);
    json.key("sourceAnalysis");
    // The source and operand analyses share one flag, so either both are null or both are written.
    writeServiceAnalysis(json, result.sourceAnalysis, report.operandsAnalysed, report.issuesPerKind);
    json.key("operandAnalysis");
    writeServiceAnalysis(json, result.operandAnalysis, report.operandsAnalysed, report.issuesPerKind);
    json.key("resultAnalysis");
    writeServiceAnalysis(json, result.resultAnalysis, report.resultAnalysed, report.issuesPerKind);
    // resultShells and picture appear only when present; when absent, their keys are left out
    // instead of being written as null.
    if (report.resultShells) {
        json.key("resultShells");
        writeShellsJson(json, *report.resultShells);
    }
    if (!report.picture.path.isEmpty()) {
        json.key("picture");
        writePicture(json, report.picture);
    }
    json.key("timings");
    writeTimings(json, report.timings);
    json.endObject();
    // finish checks that every container was closed and then ends the text.
    json.finish();
}

void writeAnalyzeReportJson(const AnalyzeReport& report, ReportStream& stream)
{
    JsonWriter json(stream);
    json.beginObject();
    json.key("formatVersion");
    json.integer(jsonReportFormatVersion);
    json.key("command");
    json.string("analyze");
    json.key("input");
    writeInput(json, report.input);
    json.key("analysis");
    writeAnalysisJson(json, report.analysis, report.issuesPerKind);
    json.key("flippedFaces");
    json.beginObject();
    json.key("count");
    // count is the full number of flipped faces, even when the list below is cut.
    writeCount(json, report.flippedFaces.size());
    json.key("faces");
    json.beginArray(Layout::Inline);
    std::uint64_t listed = 0;
    for (const std::uint64_t face : report.flippedFaces) {
        // Example: with issuesPerKind 10 and 12 flipped faces, the first 10 faces are written; at
        // the eleventh, listed equals 10 and the loop stops, and facesTruncated is true because 12
        // > 10.
        if (listed++ == report.issuesPerKind)
            break;
        writeCount(json, face);
    }
    json.endArray();
    json.key("facesTruncated");
    json.boolean(report.flippedFaces.size() > report.issuesPerKind);
    json.endObject();
    json.key("validation");
    json.beginObject(Layout::Inline);
    json.key("code");
    json.string(meshValidationCodeName(report.validation.code));
    json.key("message");
    json.string(report.validation.message);
    json.endObject();
    json.key("acceptShells");
    json.boolean(report.acceptShells);
    if (report.shells) {
        json.key("shells");
        writeShellsJson(json, *report.shells);
    }
    // The mark object appears only when a mark path was given, and written says whether that file
    // was produced.
    if (!report.markPath.isEmpty()) {
        json.key("mark");
        json.beginObject();
        json.key("path");
        json.string(report.markPath);
        json.key("written");
        json.boolean(report.marked);
        json.key("unmarkedFaces");
        writeCount(json, report.unmarkedFaces);
        json.key("colours");
        json.beginObject();
        // The colour table lists every face mark, not only the marks in use, each as an inline
        // [red, green, blue] array under the mark's name.
        for (const FaceMark mark : allFaceMarks) {
            const Colour colour = faceMarkColour(mark);
            json.key(faceMarkName(mark));
            json.beginArray(Layout::Inline);
            json.integer(colour.red);
            json.integer(colour.green);
            json.integer(colour.blue);
            json.endArray();
        }
        json.endObject();
        json.endObject();
    }
    if (!report.picture.path.isEmpty()) {
        json.key("picture");
        writePicture(json, report.picture);
    }
    json.key("timings");
    writeTimings(json, report.timings);
    json.endObject();
    json.finish();
}

} // namespace ZedirOruveved
