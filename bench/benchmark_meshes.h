#pragma once
// Generated closed meshes for the benchmarks, at any size: a geodesic sphere (the
// icosahedron with every face split into frequency² triangles, pushed onto the sphere;
// 20·frequency² triangles), the same sphere with radial bumps, and a grid of many small
// separate spheres. All are closed, outward wound and free of self-intersections.

#include "geometry/print_mesh.h"

#include <cstdint>

namespace ZedirOruveved::BenchmarkMeshes {

PrintMesh geodesicSphere(int frequency, double radius = 1.0, Point centre = {});
// The geodesic sphere with its radius varied smoothly by up to ±15 % over the surface.
PrintMesh bumpySphere(int frequency);
// Small geodesic spheres of 320 triangles each on a cubic grid, as many as fit in
// `triangles` (at least one).
PrintMesh manySpheres(std::uint64_t triangles);
// A torus about the z axis through `centre`: `around` steps along the ring of radius
// `ring`, `across` steps around the tube of radius `tube`; 2·around·across triangles.
PrintMesh torus(int around, int across, double ring, double tube, Point centre = {});
// The same torus turned to lie about the x axis (its ring in the yz plane).
PrintMesh torusAboutX(int around, int across, double ring, double tube, Point centre = {});
// An axis-aligned box whose every face is a grid of n by n squares, two triangles each.
PrintMesh gridBox(Point minimum, Point maximum, int n);

// Two overlapping geodesic spheres of 24,500 triangles each (frequency 35, radius 1, the
// second moved by (0.7, 0.3, 0.2)): the engine's and its references' common pair.
struct MeshPair {
    PrintMesh a;
    PrintMesh b;
};
const MeshPair& sphereBooleanPair();

} // namespace ZedirOruveved::BenchmarkMeshes
