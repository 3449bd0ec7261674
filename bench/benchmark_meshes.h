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
// A UV sphere as exporters make them: `segments` meridians and `rings` bands from pole to
// pole, each pole one vertex with a fan of `segments` triangles around it;
// 2·segments·(rings − 1) triangles. With `bumpy` its radius varies as bumpySphere's does.
PrintMesh uvSphere(int segments, int rings, double radius = 1.0, Point centre = {}, bool bumpy = false);
// Small UV spheres of 32 segments and 16 rings (960 triangles, fans of 32) on a cubic
// grid, as many as fit in `triangles` (at least one).
PrintMesh manyUvSpheres(std::uint64_t triangles);
// The same mesh with its triangles in an order drawn from `seed` (vertices unmoved): how
// files come out of tools that do not keep neighbours together.
PrintMesh shuffledTriangles(PrintMesh mesh, std::uint64_t seed);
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

// The other operand pairs of the Boolean tables. sphere_1m_cube: a 1,310,720-triangle
// icosphere of radius 10 with a 12-triangle box in its surface. sphere_1m_far_cube: the
// same icosphere with the box 20 away (a union of two shells). tori_200k: two tori of
// 200,000 triangles, the second moved a little, so they cross along two long curves.
// plane_cut: a bumpy sphere of 24,500 triangles and a box over its lower half, its top a
// plane through the model. coplanar_boxes: two grid boxes of 19,200 and 10,800 triangles
// sharing the planes of their top and bottom.
const MeshPair& sphereWithCubeInItsSurface();
const MeshPair& sphereWithCubeFarAway();
const MeshPair& crossingTori();
const MeshPair& planeCut();
const MeshPair& coplanarBoxes();

} // namespace ZedirOruveved::BenchmarkMeshes
