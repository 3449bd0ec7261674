#include "json_report.h"

#include "enumerator_names.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace ZedirOruveved {
namespace {

QJsonValue jsonCount(std::uint64_t value)
{
    // Counts never come near 2^63; the guard keeps a corrupt value from turning negative.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
        return QJsonValue(std::numeric_limits<qint64>::max());
    return QJsonValue(static_cast<qint64>(value));
}

QJsonArray jsonPoint(const Point& point)
{
    return QJsonArray{jsonNumber(point.x), jsonNumber(point.y), jsonNumber(point.z)};
}

QJsonObject inputJson(const InputFileReport& input)
{
    QJsonObject object{{"path", input.path}, {"splitFaces", jsonCount(input.splitFaces)}};
    if (input.unit) {
        object.insert("unit", QLatin1String(lengthUnitName(*input.unit)));
        object.insert("buildItems", jsonCount(input.buildItems));
    }
    return object;
}

QJsonObject pictureJson(const PictureReport& picture)
{
    return QJsonObject{{"path", picture.path}, {"written", picture.written}, {"shows", picture.shows}};
}

QJsonObject timingsJson(const CommandTimings& timings)
{
    QJsonObject object;
    const std::pair<const char*, const std::optional<double>*> entries[] = {
        {"read", &timings.read},   {"analysis", &timings.analysis}, {"boolean", &timings.boolean},
        {"picture", &timings.picture}, {"write", &timings.write}, {"total", &timings.total},
    };
    for (const auto& [key, value] : entries) {
        if (value->has_value())
            object.insert(QLatin1String(key), jsonNumber(**value));
    }
    return object;
}

} // namespace

QJsonValue jsonNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return value;
}

QJsonObject analysisJson(const MeshAnalysisResult& analysis)
{
    QJsonArray issues;
    for (const MeshIssue& issue : analysis.issues) {
        issues.append(QJsonObject{{"kind", QLatin1String(meshIssueKindName(issue.kind))},
                                  {"first", jsonCount(issue.first)},
                                  {"second", jsonCount(issue.second)}});
    }
    return QJsonObject{
        {"vertexCount", jsonCount(analysis.vertexCount)},
        {"triangleCount", jsonCount(analysis.triangleCount)},
        {"nonFiniteVertices", jsonCount(analysis.nonFiniteVertices)},
        {"invalidTriangles", jsonCount(analysis.invalidTriangles)},
        {"degenerateTriangles", jsonCount(analysis.degenerateTriangles)},
        {"duplicateTriangles", jsonCount(analysis.duplicateTriangles)},
        {"boundaryEdges", jsonCount(analysis.boundaryEdges)},
        {"nonManifoldEdges", jsonCount(analysis.nonManifoldEdges)},
        {"nonManifoldVertices", jsonCount(analysis.nonManifoldVertices)},
        {"selfIntersections", jsonCount(analysis.selfIntersections)},
        {"components", jsonCount(analysis.components)},
        {"intersectionCandidates", jsonCount(analysis.intersectionCandidates)},
        {"intersectionTests", jsonCount(analysis.intersectionTests)},
        {"verticesFinite", analysis.verticesFinite},
        {"indicesValid", analysis.indicesValid},
        {"orientationConsistent", analysis.orientationConsistent},
        {"resourceLimitExceeded", analysis.resourceLimitExceeded},
        {"bounds", QJsonObject{{"minimum", jsonPoint(analysis.bounds.minimum)},
                               {"maximum", jsonPoint(analysis.bounds.maximum)},
                               {"valid", analysis.bounds.valid}}},
        {"signedVolume", jsonNumber(analysis.signedVolume)},
        {"volume", jsonNumber(analysis.volume)},
        {"issues", issues},
    };
}

QJsonObject booleanReportJson(const BooleanReport& report)
{
    const MeshBooleanResult& result = report.result;
    QJsonObject object{
        {"command", report.subtract ? QStringLiteral("difference") : QStringLiteral("union")},
        {"isolated", report.isolated},
        {"inputs", QJsonArray{inputJson(report.source), inputJson(report.operand)}},
        {"output", QJsonObject{{"path", report.outputPath}, {"written", report.written}}},
        {"error", QLatin1String(meshBooleanErrorName(result.error))},
        {"errorValue", static_cast<int>(result.error)},
        {"message", QString::fromStdString(result.message)},
        {"sourceAnalysis", analysisJson(result.sourceAnalysis)},
        {"operandAnalysis", analysisJson(result.operandAnalysis)},
        {"resultAnalysis", analysisJson(result.resultAnalysis)},
        {"timings", timingsJson(report.timings)},
    };
    if (!report.picture.path.isEmpty())
        object.insert("picture", pictureJson(report.picture));
    return object;
}

QJsonObject analyzeReportJson(const AnalyzeReport& report)
{
    QJsonObject object{
        {"command", QStringLiteral("analyze")},
        {"input", inputJson(report.input)},
        {"analysis", analysisJson(report.analysis)},
        {"validation", QJsonObject{{"code", QLatin1String(meshValidationCodeName(report.validation.code))},
                                   {"message", QString::fromStdString(report.validation.message)}}},
        {"timings", timingsJson(report.timings)},
    };
    if (!report.markPath.isEmpty()) {
        QJsonObject colours;
        for (const FaceMark mark : allFaceMarks) {
            const Colour colour = faceMarkColour(mark);
            colours.insert(QLatin1String(faceMarkName(mark)), QJsonArray{colour.red, colour.green, colour.blue});
        }
        object.insert("mark", QJsonObject{{"path", report.markPath},
                                          {"written", report.marked},
                                          {"unmarkedFaces", jsonCount(report.unmarkedFaces)},
                                          {"colours", colours}});
    }
    if (!report.picture.path.isEmpty())
        object.insert("picture", pictureJson(report.picture));
    return object;
}

} // namespace ZedirOruveved
