#pragma once
// Writing a PrintMesh as a mesh file, vertices and triangles in mesh order, coordinates
// in the text formats as the shortest text that reads back to the same double, and every
// format but 3MF handed to its file a piece at a time. STL repeats each corner per facet
// and its reader re-merges equal corners; binary STL stores 32-bit floats, so it keeps
// coordinates only up to float precision.

#include "length_unit.h"
#include "mesh_file_format.h"

#include "geometry/print_mesh.h"

#include <QString>

#include <string>
#include <vector>

namespace ZedirOruveved {

struct MeshFileWriting {
    bool text = false;                        // STL and PLY: ASCII instead of binary (OBJ and OFF are always text)
    LengthUnit unit = LengthUnit::Millimeter; // 3MF: the unit the file declares
};

// The file's bytes for `mesh` in `format`; empty with `problem` set when the mesh has a
// corner index past its vertices (no format can hold that), or, for 3MF, a coordinate
// that is not finite.
QByteArray meshFileBytes(const PrintMesh& mesh, MeshFileFormat format, const MeshFileWriting& writing,
                         std::string& problem);

// Writes `mesh` to `path` in the format its extension names; returns the problem, or an
// empty text on success.
// - Writes through a temporary file and a rename: on failure no file is left behind and
//   an existing file at `path` is kept.
std::string writeMeshFile(const QString& path, const PrintMesh& mesh, const MeshFileWriting& writing);

// Writes `objects` to `path` as one 3MF package, each mesh an object and a build item of
// its own, in order; returns the problem, or an empty text on success.
// - Writes through a temporary file and a rename, as writeMeshFile does.
std::string writeThreeMfObjects(const QString& path, const std::vector<const PrintMesh*>& objects, LengthUnit unit);

} // namespace ZedirOruveved
