#pragma once
// The mesh file formats the command line reads and writes, told apart by the file name's
// extension (case ignored): ".stl", ".obj", ".off", ".ply".

#include <QString>

#include <optional>

namespace ZedirOruveved {

enum class MeshFileFormat {
    Stl, // binary or ASCII; binary when written unless text is asked for
    Obj,
    Off,
    Ply, // ASCII or binary little/big endian; binary little endian when written unless text is asked for
};

// The format named by the extension of `path`; none for any other extension.
std::optional<MeshFileFormat> meshFileFormatFromPath(const QString& path);

// "STL", "OBJ", "OFF" or "PLY".
const char* meshFileFormatName(MeshFileFormat format);

} // namespace ZedirOruveved
