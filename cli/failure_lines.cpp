#include "failure_lines.h"

#include <QFileInfo>

namespace ZedirOruveved {

QString readFailureLine(const QString& path, const MeshFileReading& reading)
{
    // A folder is named as one, whatever its name says its format is.
    const QString problem = QFileInfo(path).isDir() ? QStringLiteral("is a folder, not a mesh file")
                                                    : QString::fromStdString(reading.problem);
    return QStringLiteral("mesh-boolean: cannot read '%1': %2\n").arg(path, problem);
}

QString writeFailureLine(const QString& path, const std::string& problem)
{
    return QStringLiteral("mesh-boolean: cannot write '%1': %2\n").arg(path, QString::fromStdString(problem));
}

} // namespace ZedirOruveved
