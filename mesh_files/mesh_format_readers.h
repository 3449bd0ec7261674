#pragma once
// The readers behind readMeshFile, one per format. Each takes the file's bytes, held whole
// or read a piece at a time (PieceReader: a file read either way gives the same soup and
// the same problem, but for a NUL, which is found when its piece is read) and fills a
// PolygonSoup in file order; each returns the problem that made it refuse the file, or an
// empty text when it read the file. A refused file leaves the soup to be discarded. The
// reader's own problem (a file that cannot be read) is the caller's to report.
// - Counts in a file are never trusted to size storage beyond what the bytes can hold.
// - Geometry is taken as it stands: NaN and infinite coordinates, indices past the
//   vertex count, repeated corners. Only what cannot be a zero-based 32-bit index (a
//   negative or too large number) is a problem of the file.

#include "mesh_file_format.h"
#include "piece_reader.h"
#include "polygon_soup.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ZedirOruveved::MeshFormatReaders {

// STL, binary or ASCII: facet corners become one vertex where their coordinates are
// bit-identical (so 0.0 and -0.0 stay apart), numbered in order of first appearance.
// A binary STL holds triangles only and becomes the mesh straight away: readBinaryStl
// reads `bytes` when their size is exactly what their header's facet count makes, and
// gives none otherwise; readStl reads any other STL (ASCII) or refuses it, telling why
// it is not a binary STL either.
std::optional<std::string> readBinaryStl(std::string_view bytes, PrintMesh& mesh);
std::string readStl(PieceReader& bytes, PolygonSoup& soup);

// The facet count of a binary STL whose first bytes are `header` (at least 84 of them)
// and whose whole size is `fileBytes`; none unless the size is exactly what the count makes.
std::optional<std::uint64_t> binaryStlFacetCount(std::string_view header, std::uint64_t fileBytes);

// Reads the facets of a binary STL of `facetCount` facets (binaryStlFacetCount) into
// `mesh` as readBinaryStl does, the facets handed over in file order by `nextFacets` a
// piece at a time (a large file read a piece at a time never needs to be held whole).
// Returns the problem, or an empty text.
// - nextFacets sets its argument to the next bytes, a whole number of facets, and
//   returns its own problem to stop the reading (it is then returned).
std::string readBinaryStlFacets(std::uint64_t facetCount,
                                const std::function<std::string(std::string_view&)>& nextFacets, PrintMesh& mesh);
std::string readObj(PieceReader& bytes, PolygonSoup& soup);
std::string readOff(PieceReader& bytes, PolygonSoup& soup);
std::string readPly(PieceReader& bytes, PolygonSoup& soup);

// The reader of `format` (any but 3MF; for STL, readStl), or the problem of reading
// `bytes` themselves ("cannot read: ...") when they could not be read whole.
std::string readSoup(PieceReader& bytes, MeshFileFormat format, PolygonSoup& soup);

} // namespace ZedirOruveved::MeshFormatReaders
