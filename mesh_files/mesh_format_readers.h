#pragma once
// The readers behind readMeshFile, one per format. Each takes the whole file's bytes and
// fills a PolygonSoup in file order; each returns the problem that made it refuse the
// file, or an empty text when it read the file. A refused file leaves the soup to be
// discarded.
// - Counts in a file are never trusted to size storage beyond what the bytes can hold.
// - Geometry is taken as it stands: NaN and infinite coordinates, indices past the
//   vertex count, repeated corners. Only what cannot be a zero-based 32-bit index (a
//   negative or too large number) is a problem of the file.

#include "polygon_soup.h"

#include <string>
#include <string_view>

namespace ZedirOruveved::MeshFormatReaders {

// Binary or ASCII STL. Facet corners become one vertex where their coordinates are
// bit-identical (so 0.0 and -0.0 stay apart), numbered in order of first appearance.
std::string readStl(std::string_view bytes, PolygonSoup& soup);
std::string readObj(std::string_view bytes, PolygonSoup& soup);
std::string readOff(std::string_view bytes, PolygonSoup& soup);
std::string readPly(std::string_view bytes, PolygonSoup& soup);

} // namespace ZedirOruveved::MeshFormatReaders
