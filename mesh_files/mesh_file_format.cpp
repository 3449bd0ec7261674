/*
 * Picks a mesh format from a path's extension, and names each format for messages.
 */
#include "mesh_file_format.h"

#include <QFileInfo>

namespace ZedirOruveved {

const char* const unknownMeshFormatProblem = "unknown mesh format (use .stl, .obj, .off, .ply or .3mf)";

std::optional<MeshFileFormat> meshFileFormatFromPath(const QString& path)
{
    // suffix() is the text after the last dot, so "part.tar.STL" counts as STL, and a name with no
    // dot gives an empty suffix and so no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("stl"))
        return MeshFileFormat::Stl;
    if (suffix == QLatin1String("obj"))
        return MeshFileFormat::Obj;
    if (suffix == QLatin1String("off"))
        return MeshFileFormat::Off;
    if (suffix == QLatin1String("ply"))
        return MeshFileFormat::Ply;
    if (suffix == QLatin1String("3mf"))
        return MeshFileFormat::ThreeMf;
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
    case MeshFileFormat::ThreeMf:
        return "3MF";
    }
    // Reached only for a value outside the five enumerators.
    return "unknown";
}

} // namespace ZedirOruveved
