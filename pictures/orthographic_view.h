#pragma once
// The four orthographic views of a picture and their mapping from model space to image
// pixels. The model's z axis points up. A view has a right, an up and a toward-viewer
// axis (a right-handed frame); a point p lands on pixel
//   x = originX + scale * (p · right),  y = originY - scale * (p · up)
// (image rows grow downwards), and p · towardViewer is its depth: larger is nearer.

#include "geometry/print_mesh.h"
#include "geometry/vector_arithmetic.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <array>

namespace ZedirOruveved {

enum class ViewDirection {
    Front,   // from -y towards +y: x to the right, z up
    Side,    // from +x towards -x: y to the right, z up
    Top,     // from +z down: x to the right, y up
    Oblique, // from the front, right and above (1, -1, 1), z up
};

constexpr std::array<ViewDirection, 4> allViewDirections = {ViewDirection::Front, ViewDirection::Side,
                                                            ViewDirection::Top, ViewDirection::Oblique};

struct ViewAxes {
    Point right;
    Point up;
    Point towardViewer;
};

struct ViewMapping {
    ViewAxes axes;
    double scale = 1.0; // pixels per model unit
    double originX = 0.0;
    double originY = 0.0;
};

ViewAxes viewAxes(ViewDirection direction);
// "front", "side", "top", "oblique".
const char* viewDirectionName(ViewDirection direction);

// The pixel position of `point`; NaN coordinates for a point that is not finite.
QPointF projectedPixel(const ViewMapping& mapping, const Point& point);

// The mapping that shows the extent `extent` (in right/up coordinates: x along right, y
// along up) as large as fits into `viewport` less `margin` pixels on every side, centred.
// - An empty extent (a point) is shown at the centre with the scale `fallbackScale`.
ViewMapping fittedMapping(const ViewAxes& axes, const QRectF& extent, const QRect& viewport, int margin,
                          double fallbackScale = 1.0);

// The right/up extent of the axis-aligned box [minimum, maximum] seen along `axes`.
QRectF boxExtent(const ViewAxes& axes, const Point& minimum, const Point& maximum);

} // namespace ZedirOruveved
