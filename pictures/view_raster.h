#pragma once
// Rasterising a mesh into one view of a picture, in software: a z-buffer that keeps the
// nearest face for every pixel, and an overlay that records, regardless of depth, the
// most urgent finding drawn on every pixel. Coordinates are viewport-local pixels: pixel
// (x, y) covers [x, x + 1) × [y, y + 1) and a triangle hits it when it holds its centre.
// Faces are identified by their index in the mesh.

#include "pictures/orthographic_view.h"

#include "geometry/print_mesh.h"

#include <QPoint>

#include <cstdint>
#include <vector>

namespace ZedirOruveved {

struct ScreenVertex {
    float x = 0;
    float y = 0;
    float depth = 0; // larger is nearer
};

constexpr std::uint32_t noFace = 0xffffffffU;

struct DepthRaster {
    int width = 0;
    int height = 0;
    std::vector<float> depth;         // row-major, width * height
    std::vector<std::uint32_t> faces; // the nearest face per pixel, or noFace
};

// Overlay values: 0 is nothing, a smaller non-zero value wins over a larger one.
struct OverlayRaster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values; // row-major, width * height
};

DepthRaster makeDepthRaster(int width, int height);
OverlayRaster makeOverlayRaster(int width, int height);

// The mesh's vertices through `mapping`, shifted so that `viewportOrigin` becomes (0, 0).
// - A vertex that is not finite, or whose position is beyond single precision, gets NaN
//   coordinates; no face using it is ever drawn.
std::vector<ScreenVertex> screenVertices(const PrintMesh& mesh, const ViewMapping& mapping, QPoint viewportOrigin);

// Draws every face whose corners are vertices, keeping the nearest per pixel.
// - Faces seen edge-on and faces outside the raster cost a bounds test each.
void drawFaces(const std::vector<ScreenVertex>& screen, const std::vector<Triangle>& triangles, DepthRaster& raster);

// Draws one face into the overlay with `value`, whatever lies in front of it: its inside
// and its edges, or, when it spans fewer than `minimumPixels` in both directions, a
// square of that side around its centre, so that no face is too small to see.
// - Needs value > 0 and corner indices below screen.size().
void drawOverlayFace(const std::vector<ScreenVertex>& screen, const Triangle& triangle, std::uint8_t value,
                     int minimumPixels, OverlayRaster& overlay);

// A square of side `side` pixels around `centre` into the overlay with `value`.
void drawOverlaySquare(float centreX, float centreY, int side, std::uint8_t value, OverlayRaster& overlay);

} // namespace ZedirOruveved
