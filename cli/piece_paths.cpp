#include "piece_paths.h"

namespace ZedirOruveved {

QString piecePath(const QString& path, int number)
{
    const QString suffix = QStringLiteral("-%1").arg(number);
    // The extension is what follows the last dot of the file name, not of a folder.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameStart)
        return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

} // namespace ZedirOruveved
