#pragma once
// The shared test vocabulary: builders of small closed and open meshes, a reverser,
// and small transforms. Every closed builder winds its triangles counter-clockwise seen
// from outside, so its signed volume is positive.

#include "geometry/print_mesh.h"

#include <cstdint>

namespace ZedirOruveved::TestMeshes {

// Tetrahedron on (0,0,0), (1,0,0), (0,1,0), (0,0,1); volume 1/6.
PrintMesh tetrahedron();
// Axis-aligned box as 12 triangles, two per face.
PrintMesh box(Point minimum, Point maximum);
// The unit cube [0, 1]^3 as 12 outward triangles.
PrintMesh unitCube();
// Icosahedron subdivided `level` times and pushed onto the sphere: 20·4^level triangles.
PrintMesh icosphere(int level, double radius = 1.0, Point centre = {});
// UV sphere about the origin: `stacks` rings of latitude (poles included as single
// vertices) by `slices` meridians, each quad split along its falling diagonal.
PrintMesh uvSphere(int stacks, int slices, double radius);
// Closed cylinder along z with `segments` sides, capped by fans around a centre vertex.
PrintMesh cylinder(int segments, double radius, double zMinimum, double zMaximum, Point axis = {});
// A box whose top and bottom are fans of four triangles around their centres, with the
// top's centre pushed down through the bottom to `tipDepth` below it: a dent poked
// through. 16 triangles, one shell that crosses itself where the dent meets the bottom.
PrintMesh dentedBox(Point minimum, Point maximum, double tipDepth);
// The unit cube without its top face: 10 triangles, four boundary edges at z = 1.
PrintMesh openBox();
// The unit cube moved by (0.5, 0.5, 0.5): it overlaps unitCube() in an eighth of its volume.
PrintMesh shiftedUnitCube();
// `count` separate right triangles in a row along x at height y: valid to read, open to
// judge, cheap to send and to analyse because no two of them come near each other.
PrintMesh triangleRow(std::uint32_t count, double y = 0.0);

// The same mesh with every triangle's second and third corner exchanged.
PrintMesh reversed(PrintMesh mesh);
PrintMesh translated(PrintMesh mesh, Point offset);
PrintMesh scaled(PrintMesh mesh, double factor);
// Every coordinate rounded to the nearest float, as a binary STL file keeps it.
PrintMesh floatRounded(PrintMesh mesh);
// Both meshes in one: b's vertices follow a's, its indices re-based.
PrintMesh combined(const PrintMesh& a, const PrintMesh& b);
// A solid with a cavity: `outer` and, wound inward, `inner` (which must lie inside it).
PrintMesh hollowed(const PrintMesh& outer, const PrintMesh& inner);
// Vertices with bit-identical coordinates merged into the earliest one, triangles kept.
PrintMesh welded(PrintMesh mesh);

} // namespace ZedirOruveved::TestMeshes
