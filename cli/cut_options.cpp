/*
 * Parses the cut command's --plane and --keep texts into a CutPlane and CutOptions, and works out
 * the files the cut writes. Each parser returns an empty string on success and a usage message
 * otherwise, and it sets its output only once the whole text has been accepted. cutOutputPaths
 * builds on cutIntoPackage and cutHalfPath: a .3mf OUT yields one path, and any other OUT yields
 * one suffixed path per kept half.
 */
#include "cut_options.h"

#include "piece_paths.h"

#include "mesh_files/mesh_file_format.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cmath>

namespace ZedirOruveved {
namespace {

QString planeUsage(const QString& text)
{
    return QStringLiteral("--plane needs x=, y= or z= a number, or six numbers for a point and a normal "
                          "(PX,PY,PZ,NX,NY,NZ), got '%1'")
        .arg(text);
}

bool parseFinite(const QString& text, double& value)
{
    bool valid = false;
    value = text.trimmed().toDouble(&valid);
    return valid && std::isfinite(value);
}

} // namespace

QString parseCutPlane(const QString& text, CutPlane& plane)
{
    const QString trimmed = text.trimmed();
    // The axis form is tried first, and everything after '=' goes to parseFinite, so "z = 12.5"
    // gives an offset of 12.5 on Z.
    static const QRegularExpression axisForm(QStringLiteral("^([xyzXYZ])\\s*=\\s*(.+)$"));
    if (const QRegularExpressionMatch match = axisForm.match(trimmed); match.hasMatch()) {
        double offset = 0.0;
        if (!parseFinite(match.captured(2), offset))
            return planeUsage(text);
        // The letter is lowered, so "X=3" cuts at x = 3. The pattern admits only x, y or z, so
        // anything that is neither x nor y is z.
        const QChar axis = match.captured(1).at(0).toLower();
        plane = axisPlane(axis == QLatin1Char('x')   ? CutAxis::X
                          : axis == QLatin1Char('y') ? CutAxis::Y
                                                     : CutAxis::Z,
                          offset);
        return {};
    }
    // Otherwise the text is split on runs of commas and whitespace, so "0,0,5 0 0 1" and "0, 0, 5,
    // 0, 0, 1" both give six parts.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList parts = trimmed.split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 6)
        return planeUsage(text);
    std::array<double, 6> numbers{};
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (!parseFinite(parts.at(static_cast<qsizetype>(k)), numbers[k]))
            return planeUsage(text);
    }
    const CutPlane given = planeThrough({numbers[0], numbers[1], numbers[2]}, {numbers[3], numbers[4], numbers[5]});
    // Only the point-and-normal form is checked by cutPlaneProblem, and its problem is reported
    // with the text as the user gave it.
    if (const std::string problem = cutPlaneProblem(given); !problem.empty())
        return QStringLiteral("--plane '%1': %2").arg(text, QString::fromStdString(problem));
    plane = given;
    return {};
}

QString parseKeptHalves(const QString& text, CutOptions& options)
{
    // Matching is exact and case-sensitive, so "Upper" is a usage error.
    if (text != QLatin1String("upper") && text != QLatin1String("lower") && text != QLatin1String("both"))
        return QStringLiteral("--keep needs upper, lower or both, got '%1'").arg(text);
    // Each flag is true unless the text names the other half: "both" sets both, and "upper" sets
    // keepUpper only.
    options.keepUpper = text != QLatin1String("lower");
    options.keepLower = text != QLatin1String("upper");
    return {};
}

QString cutHalfPath(const QString& outputPath, CutHalf half)
{
    return suffixedPath(outputPath, QLatin1Char('-') + QLatin1String(cutHalfName(half)));
}

bool cutIntoPackage(const QString& outputPath)
{
    return meshFileFormatFromPath(outputPath) == MeshFileFormat::ThreeMf;
}

std::vector<QString> cutOutputPaths(const QString& outputPath, const CutOptions& options)
{
    // One package holds all the kept halves, so OUT alone is listed whatever --keep says.
    if (cutIntoPackage(outputPath))
        return {outputPath};
    std::vector<QString> paths;
    if (options.keepUpper)
        paths.push_back(cutHalfPath(outputPath, CutHalf::Upper));
    if (options.keepLower)
        paths.push_back(cutHalfPath(outputPath, CutHalf::Lower));
    return paths;
}

} // namespace ZedirOruveved
