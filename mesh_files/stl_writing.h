#pragma once
// Writing a PrintMesh as a binary STL, straight into one buffer of the file's exact size:
// the header text "FileType: Binary" padded with spaces, the facet count, and per
// triangle its unit normal ((1, 0, 0) where its corners are collinear), its corners
// rounded to float and two spaces as attribute bytes.

#include "geometry/print_mesh.h"

#include <QByteArray>

#include <functional>
#include <string_view>

namespace ZedirOruveved {

// The binary STL bytes of `mesh`.
// - Needs every corner index below the vertex count (the caller checks it).
QByteArray binaryStlBytes(const PrintMesh& mesh);

// The same bytes handed to `put` in order, a few thousand facets at a time, so that a
// large mesh goes to its file without ever being held whole; stops and returns false as
// soon as `put` does.
bool writeBinaryStl(const PrintMesh& mesh, const std::function<bool(std::string_view bytes)>& put);

} // namespace ZedirOruveved
