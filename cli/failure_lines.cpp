#include "failure_lines.h"

namespace ZedirOruveved {

QString readFailureLine(const QString& path, const MeshFileReading& reading)
{
    return QStringLiteral("mesh-boolean: cannot read '%1': %2\n").arg(path, QString::fromStdString(reading.problem));
}

QString writeFailureLine(const QString& path, const std::string& problem)
{
    return QStringLiteral("mesh-boolean: cannot write '%1': %2\n").arg(path, QString::fromStdString(problem));
}

} // namespace ZedirOruveved
