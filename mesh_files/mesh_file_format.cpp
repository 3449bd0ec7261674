#include "mesh_file_format.h"

#include <QFileInfo>

namespace ZedirOruveved {

std::optional<MeshFileFormat> meshFileFormatFromPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("stl"))
        return MeshFileFormat::Stl;
    if (suffix == QLatin1String("obj"))
        return MeshFileFormat::Obj;
    if (suffix == QLatin1String("off"))
        return MeshFileFormat::Off;
    if (suffix == QLatin1String("ply"))
        return MeshFileFormat::Ply;
    return std::nullopt;
}

const char* meshFileFormatName(MeshFileFormat format)
{
    switch (format) {
    case MeshFileFormat::Stl:
        return "STL";
    case MeshFileFormat::Obj:
        return "OBJ";
    case MeshFileFormat::Off:
        return "OFF";
    case MeshFileFormat::Ply:
        return "PLY";
    }
    return "unknown";
}

} // namespace ZedirOruveved
