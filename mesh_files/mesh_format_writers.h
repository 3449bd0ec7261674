#pragma once
// The text writers behind writeMeshFile (OBJ, OFF, PLY in either encoding, ASCII STL;
// binary STL has stl_writing.h), one per format. Each hands the file's bytes to `put` in
// order, a piece at a time, and returns false as soon as `put` does. Vertices and
// triangles keep the mesh's order, and a coordinate is written as the shortest text that
// reads back to the same double (binary PLY: the double itself), so a file reads back bit
// for bit.
// - Every corner index must be below the vertex count (the caller checks it).

#include "piece_writer.h"

#include "geometry/print_mesh.h"

namespace ZedirOruveved::MeshFormatWriters {

// "v x y z" per vertex, then "f a b c" per triangle, corners counted from 1.
bool writeObj(const PrintMesh& mesh, const PieceWriter::Sink& put);

// "OFF", the vertex, face and edge counts (edges 0), the vertices, then "3 a b c" per
// triangle, corners counted from 0.
bool writeOff(const PrintMesh& mesh, const PieceWriter::Sink& put);

// A "vertex" element of double x, y and z and a "face" element of a uchar-counted
// "vertex_indices" list of int (uint when the vertices outnumber int), ASCII or binary
// little-endian.
bool writePly(const PrintMesh& mesh, bool text, const PieceWriter::Sink& put);

// "solid", per triangle its unit normal ((1, 0, 0) where its corners are collinear, as in
// binary STL) and its three corners, "endsolid".
bool writeAsciiStl(const PrintMesh& mesh, const PieceWriter::Sink& put);

} // namespace ZedirOruveved::MeshFormatWriters
