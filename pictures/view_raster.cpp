#include "view_raster.h"

#include "geometry/invariant.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ZedirOruveved {
namespace {

// Twice the signed area of (a, b, p): positive when p lies left of a→b in pixel space.
// In double precision the differences and products of these single-precision values are
// exact, so only the final subtraction rounds and the sign is always right: a pixel centre
// on an edge shared by two faces is inside both, and no crack opens between them.
double edge(const ScreenVertex& a, const ScreenVertex& b, double px, double py)
{
    return (static_cast<double>(b.x) - a.x) * (py - a.y) - (static_cast<double>(b.y) - a.y) * (px - a.x);
}

// The range of pixel indices whose centres lie in [low, high], clamped to [0, size).
// NaN bounds give an empty range.
std::pair<int, int> pixelSpan(float low, float high, int size)
{
    if (!(low <= high) || high < 0.5f || low > static_cast<float>(size) - 0.5f)
        return {1, 0};
    const int first = low < 0.5f ? 0 : static_cast<int>(std::ceil(low - 0.5f));
    const int last = high > static_cast<float>(size) - 0.5f ? size - 1 : static_cast<int>(std::floor(high - 0.5f));
    return {first, last};
}

// Calls visit(pixelIndex, depth) for every pixel whose centre lies in the triangle
// (edges included), whatever the triangle's winding.
template <typename Visit>
void coverTriangle(ScreenVertex a, ScreenVertex b, ScreenVertex c, int width, int height, Visit&& visit)
{
    double area = edge(a, b, c.x, c.y);
    if (!(std::fabs(area) > 0.0))
        return; // edge-on, degenerate, or not finite
    if (area < 0.0) {
        std::swap(b, c);
        area = -area;
    }
    const auto [firstX, lastX] = pixelSpan(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), width);
    const auto [firstY, lastY] = pixelSpan(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), height);
    if (firstX > lastX || firstY > lastY)
        return;
    const double inverseArea = 1.0 / area;
    for (int y = firstY; y <= lastY; ++y) {
        const double centreY = y + 0.5;
        std::size_t index =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(firstX);
        for (int x = firstX; x <= lastX; ++x, ++index) {
            const double centreX = x + 0.5;
            const double weightA = edge(b, c, centreX, centreY);
            const double weightB = edge(c, a, centreX, centreY);
            const double weightC = edge(a, b, centreX, centreY);
            if (weightA >= 0.0 && weightB >= 0.0 && weightC >= 0.0)
                visit(index,
                      static_cast<float>((weightA * a.depth + weightB * b.depth + weightC * c.depth) * inverseArea));
        }
    }
}

void setOverlay(OverlayRaster& overlay, std::size_t index, std::uint8_t value)
{
    std::uint8_t& current = overlay.values[index];
    if (current == 0 || value < current)
        current = value;
}

// A one-pixel line from a to b, clipped to the overlay first (Liang-Barsky), so that a
// line reaching far outside costs no more than the part inside.
void drawOverlayLine(const ScreenVertex& a, const ScreenVertex& b, std::uint8_t value, OverlayRaster& overlay)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double limits[4][2] = {
        {-dx, a.x - 0.0}, {dx, overlay.width - 1e-3 - a.x}, {-dy, a.y - 0.0}, {dy, overlay.height - 1e-3 - a.y}};
    double enter = 0.0;
    double leave = 1.0;
    for (const auto& [direction, room] : limits) {
        if (direction == 0.0) {
            if (room < 0.0)
                return;
            continue;
        }
        const double t = room / direction;
        if (direction < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    if (!(enter <= leave))
        return;
    const double length = (leave - enter) * std::max(std::fabs(dx), std::fabs(dy));
    const int steps = static_cast<int>(std::ceil(length)) + 1;
    for (int step = 0; step <= steps; ++step) {
        const double t = enter + (leave - enter) * step / steps;
        const int x = static_cast<int>(a.x + t * dx);
        const int y = static_cast<int>(a.y + t * dy);
        if (x >= 0 && y >= 0 && x < overlay.width && y < overlay.height)
            setOverlay(overlay,
                       static_cast<std::size_t>(y) * static_cast<std::size_t>(overlay.width) +
                           static_cast<std::size_t>(x),
                       value);
    }
}

} // namespace

DepthRaster makeDepthRaster(int width, int height)
{
    DepthRaster raster;
    raster.width = width;
    raster.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    raster.depth.assign(pixels, -std::numeric_limits<float>::infinity());
    raster.faces.assign(pixels, noFace);
    return raster;
}

OverlayRaster makeOverlayRaster(int width, int height)
{
    OverlayRaster overlay;
    overlay.width = width;
    overlay.height = height;
    overlay.values.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return overlay;
}

std::vector<ScreenVertex> screenVertices(const PrintMesh& mesh, const ViewMapping& mapping, QPoint viewportOrigin)
{
    std::vector<ScreenVertex> screen;
    screen.reserve(mesh.vertices.size());
    const double originX = mapping.originX - viewportOrigin.x();
    const double originY = mapping.originY - viewportOrigin.y();
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    for (const Point& p : mesh.vertices) {
        const ScreenVertex vertex{static_cast<float>(originX + mapping.scale * dot(p, mapping.axes.right)),
                                  static_cast<float>(originY - mapping.scale * dot(p, mapping.axes.up)),
                                  static_cast<float>(dot(p, mapping.axes.towardViewer))};
        // A vertex that is not finite, or lands beyond single precision, is not drawn.
        if (std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.depth))
            screen.push_back(vertex);
        else
            screen.push_back({notANumber, notANumber, notANumber});
    }
    return screen;
}

void drawFaces(const std::vector<ScreenVertex>& screen, const std::vector<Triangle>& triangles, DepthRaster& raster)
{
    MORVANE_INVARIANT(raster.depth.size() ==
                      static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height));
    const std::size_t vertexCount = screen.size();
    float* depth = raster.depth.data();
    std::uint32_t* faces = raster.faces.data();
    for (std::size_t face = 0; face < triangles.size(); ++face) {
        const Triangle& t = triangles[face];
        if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount)
            continue;
        const auto id = static_cast<std::uint32_t>(face);
        coverTriangle(screen[t[0]], screen[t[1]], screen[t[2]], raster.width, raster.height,
                      [&](std::size_t index, float z) {
                          if (z > depth[index]) {
                              depth[index] = z;
                              faces[index] = id;
                          }
                      });
    }
}

void drawOverlaySquare(float centreX, float centreY, int side, std::uint8_t value, OverlayRaster& overlay)
{
    const float half = static_cast<float>(side) / 2.0f;
    const auto [firstX, lastX] = pixelSpan(centreX - half, centreX + half, overlay.width);
    const auto [firstY, lastY] = pixelSpan(centreY - half, centreY + half, overlay.height);
    for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x)
            setOverlay(overlay,
                       static_cast<std::size_t>(y) * static_cast<std::size_t>(overlay.width) +
                           static_cast<std::size_t>(x),
                       value);
    }
}

void drawOverlayFace(const std::vector<ScreenVertex>& screen, const Triangle& triangle, std::uint8_t value,
                     int minimumPixels, OverlayRaster& overlay)
{
    MORVANE_INVARIANT(value > 0);
    const ScreenVertex& a = screen[triangle[0]];
    const ScreenVertex& b = screen[triangle[1]];
    const ScreenVertex& c = screen[triangle[2]];
    const float spanX = std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x});
    const float spanY = std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y});
    if (!(spanX >= 0.0f) || !(spanY >= 0.0f))
        return; // a corner that is not finite
    const float minimum = static_cast<float>(minimumPixels);
    if (spanX < minimum && spanY < minimum) {
        drawOverlaySquare((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, minimumPixels, value, overlay);
        return;
    }
    coverTriangle(a, b, c, overlay.width, overlay.height,
                  [&](std::size_t index, float) { setOverlay(overlay, index, value); });
    // The edges too, so that a sliver that misses every pixel centre still shows.
    drawOverlayLine(a, b, value, overlay);
    drawOverlayLine(b, c, value, overlay);
    drawOverlayLine(c, a, value, overlay);
}

} // namespace ZedirOruveved
