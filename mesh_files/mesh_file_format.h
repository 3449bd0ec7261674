#pragma once
// The mesh file formats the command line reads and writes, told apart by the file name's
// extension (case ignored): ".stl", ".obj", ".off", ".ply", ".3mf".

#include <QString>

#include <optional>

namespace ZedirOruveved {

enum class MeshFileFormat {
    Stl, // binary or ASCII; binary when written unless text is asked for
    Obj,
    Off,
    Ply,     // ASCII or binary little/big endian; binary little endian when written unless text is asked for
    ThreeMf, // a zip package of XML parts; the mesh is the model's whole build
};

// The format named by the extension of `path`; none for any other extension.
std::optional<MeshFileFormat> meshFileFormatFromPath(const QString& path);

// What a problem says when a file's extension names no format.
extern const char* const unknownMeshFormatProblem;

// "STL", "OBJ", "OFF", "PLY" or "3MF".
const char* meshFileFormatName(MeshFileFormat format);

} // namespace ZedirOruveved
