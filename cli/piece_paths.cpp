#include "piece_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace ZedirOruveved {
namespace {

// The file name of `path` cut where the number goes: before the extension, or at the end.
struct NameParts {
    QString stem;
    QString extension; // with its dot; empty for a name without one
};

NameParts nameParts(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {name, {}};
    return {name.left(dot), name.mid(dot)};
}

// The file names of the pieces of `path`: the stem, a dash, a number from 1 without
// leading zeros, the extension.
QRegularExpression pieceNamePattern(const QString& path)
{
    const NameParts parts = nameParts(path);
    return QRegularExpression(
        QStringLiteral("^%1-([1-9][0-9]{0,8})%2$")
            .arg(QRegularExpression::escape(parts.stem), QRegularExpression::escape(parts.extension)));
}

} // namespace

QString suffixedPath(const QString& path, const QString& suffix)
{
    // The extension is what follows the last dot of the file name, not of a folder.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameStart)
        return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

QString piecePath(const QString& path, int number)
{
    return suffixedPath(path, QStringLiteral("-%1").arg(number));
}

std::optional<int> pieceNumber(const QString& candidate, const QString& path)
{
    const QRegularExpressionMatch match = pieceNamePattern(path).match(QFileInfo(candidate).fileName());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::vector<QString> existingPiecePaths(const QString& path)
{
    const QRegularExpression pattern = pieceNamePattern(path);
    const QDir folder = QFileInfo(path).dir();
    std::vector<std::pair<int, QString>> found;
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            found.emplace_back(match.captured(1).toInt(), piecePath(path, match.captured(1).toInt()));
    }
    std::sort(found.begin(), found.end());
    std::vector<QString> paths;
    paths.reserve(found.size());
    for (auto& [number, piece] : found)
        paths.push_back(std::move(piece));
    return paths;
}

std::vector<QString> removeStalePieces(const QString& path, int firstStale)
{
    std::vector<QString> removed;
    for (int number = firstStale;; ++number) {
        const QString stale = piecePath(path, number);
        const QFileInfo file(stale);
        if (!(file.isFile() || file.isSymLink()) || file.isDir() || !QFile::remove(stale))
            break;
        removed.push_back(stale);
    }
    return removed;
}

} // namespace ZedirOruveved
