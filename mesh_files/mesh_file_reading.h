#pragma once
// Reading a mesh file into a PrintMesh. The file's vertex and face order is kept, so
// every index an analysis reports points into the file; a face of more than three
// corners becomes its triangles in its place. Bad geometry is not the reader's business:
// a file that parses is loaded as it stands, however broken its mesh, and only a file
// that cannot be parsed is refused, with one line saying why.

#include "length_unit.h"
#include "mesh_file_format.h"

#include "geometry/print_mesh.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZedirOruveved {

struct MeshFileReading {
    bool read = false; // the file was parsed; mesh holds it
    PrintMesh mesh;
    std::uint64_t splitFaces = 0;   // faces of more than three corners split into triangles
    std::optional<LengthUnit> unit; // the unit the file declares (3MF); none for formats without one
    std::uint64_t buildItems = 0;   // 3MF: the build items the mesh is made of
    // 3MF read with its build items apart: each item's mesh, in build order (`mesh` is
    // then empty). Empty for the other formats, whose file is one mesh.
    std::vector<PrintMesh> itemMeshes;
    std::string problem; // why the file was refused, when read is false (no file name in it)
};

// Reads the file at `path`, its format told by its extension; with `buildItemsApart`, a
// 3MF file's build items come as meshes of their own (itemMeshes).
// - Refuses a missing or unreadable file, an empty one, an unknown extension, and any
//   content the format's reader refuses; never throws for a bad file.
MeshFileReading readMeshFile(const QString& path, bool buildItemsApart = false);

// Reads a file's bytes in the given format.
MeshFileReading readMeshBytes(std::string_view bytes, MeshFileFormat format, bool buildItemsApart = false);

} // namespace ZedirOruveved
