#pragma once
// Faces of more than three corners become triangles in the face's own plane. The plane
// is the one of the face's Newell normal; the corners are projected onto it and
// triangulated by a constrained Delaunay triangulation that keeps exactly the triangles
// inside the face's outline, so a non-convex face is never folded over itself as a fan
// from its first corner would fold it. Every triangle winds like the face.

#include "polygon_soup.h"

#include "geometry/print_mesh.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ZedirOruveved {

struct FaceTriangulation {
    PrintMesh mesh;
    std::uint64_t splitFaces = 0; // faces of more than three corners that were split
};

// Splits one face given by its corners into corners.size() - 2 triangles, appended to
// `triangles`.
// - Needs at least four corners.
// - A face it cannot triangulate in its plane (a corner index past the vertex count, a
//   non-finite or repeated corner, no defined plane, an outline that crosses itself) is
//   split as a fan from its first corner instead, so nothing of the file is lost and the
//   analysis reports what is wrong with the result.
void triangulateFace(const std::vector<Point>& vertices, std::span<const std::uint32_t> corners,
                     std::vector<Triangle>& triangles);

// The soup's faces as triangles, in file order; the vertices are moved over unchanged.
// A face of one or two corners becomes one triangle repeating its last corner, which the
// analysis reports as degenerate.
FaceTriangulation triangulateFaces(PolygonSoup soup);

} // namespace ZedirOruveved
