#pragma once
// The marked mesh: an ASCII PLY file with the mesh's vertices in order and each face
// coloured by its FaceMark (uchar red, green, blue per face), which common mesh viewers
// show as it is. Faces with a corner past the vertex count cannot be drawn and are left
// out; every other face keeps its order.

#include "face_marks.h"

#include "geometry/print_mesh.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace ZedirOruveved {

// The PLY bytes of `mesh` with one mark per triangle.
// - Needs marks.size() == mesh.triangles.size().
QByteArray markedMeshBytes(const PrintMesh& mesh, const std::vector<FaceMark>& marks);

// Writes the marked mesh to `path` through a temporary file; returns the problem, or an
// empty text on success (no file is left behind on failure).
std::string writeMarkedMesh(const QString& path, const PrintMesh& mesh, const std::vector<FaceMark>& marks);

} // namespace ZedirOruveved
