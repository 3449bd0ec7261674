#pragma once
// The marked mesh: an ASCII PLY file that common mesh viewers show in colour, whether
// they colour by face or only by vertex. It holds the mesh's vertices in order, coloured
// grey, then three copies of the corners of every marked face (not Clean), in that face's
// colour; a marked face uses its own copies, so its colour does not bleed into its
// neighbours. Every face also carries its colour itself (uchar red, green, blue). Faces
// with a corner past the vertex count cannot be drawn and are left out; every other face
// keeps its order, and the mesh's own vertices keep their indices.

#include "pictures/face_marks.h"

#include "geometry/print_mesh.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace ZedirOruveved {

// The PLY bytes of `mesh` with one mark per triangle.
// - Needs marks.size() == mesh.triangles.size(), and no corner past the vertex count on
//   a face not marked InvalidIndex.
QByteArray markedMeshBytes(const PrintMesh& mesh, const std::vector<FaceMark>& marks);

// Writes the marked mesh to `path` through a temporary file; returns the problem, or an
// empty text on success (no file is left behind on failure).
std::string writeMarkedMesh(const QString& path, const PrintMesh& mesh, const std::vector<FaceMark>& marks);

} // namespace ZedirOruveved
