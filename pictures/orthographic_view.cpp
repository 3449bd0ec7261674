/*
 * Computes each view's right/up/toward-viewer frame and the projection from model space onto sheet
 * pixels. boxExtent projects a bounding box onto a view's right/up plane, fittedMapping turns that
 * extent and a viewport into a scale and origin, and projectedPixel applies the resulting mapping
 * to single points.
 */
#include "orthographic_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZedirOruveved {
namespace {

// Scales p to unit length; here it is only given fixed non-zero vectors, so the length is never
// zero.
Point normalised(const Point& p)
{
    const double length = std::sqrt(dot(p, p));
    return {p.x / length, p.y / length, p.z / length};
}

} // namespace

ViewAxes viewAxes(ViewDirection direction)
{
    switch (direction) {
    case ViewDirection::Front:
        return {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    case ViewDirection::Side:
        return {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    case ViewDirection::Top:
        return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    case ViewDirection::Oblique:
        break;
    }
    // Right is level (perpendicular to z), up completes the right-handed frame.
    const Point toward = normalised({1, -1, 1});
    // z × (1, -1, 1) is (1, 1, 0), so right is (1, 1, 0)/√2 and up is toward × right.
    const Point right = normalised(cross({0, 0, 1}, toward));
    return {right, cross(toward, right), toward};
}

const char* viewDirectionName(ViewDirection direction)
{
    switch (direction) {
    case ViewDirection::Front:
        return "front";
    case ViewDirection::Side:
        return "side";
    case ViewDirection::Top:
        return "top";
    case ViewDirection::Oblique:
        return "oblique";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

QPointF projectedPixel(const ViewMapping& mapping, const Point& point)
{
    return {mapping.originX + mapping.scale * dot(point, mapping.axes.right),
            mapping.originY - mapping.scale * dot(point, mapping.axes.up)};
}

ViewMapping fittedMapping(const ViewAxes& axes, const QRectF& extent, const QRect& viewport, int margin,
                          double fallbackScale)
{
    // Clamped to at least one pixel so a margin wider than the viewport still yields a positive
    // scale.
    const double width = std::max(1, viewport.width() - 2 * margin);
    const double height = std::max(1, viewport.height() - 2 * margin);
    // The smaller of the two fits wins: a 100 × 50 extent in 400 × 300 free pixels gives min(4, 6)
    // = 4. An axis with zero extent is skipped, and if both are zero infinity falls through to
    // fallbackScale.
    double scale = std::numeric_limits<double>::infinity();
    if (extent.width() > 0)
        scale = width / extent.width();
    if (extent.height() > 0)
        scale = std::min(scale, height / extent.height());
    if (!std::isfinite(scale) || scale <= 0)
        scale = fallbackScale;
    ViewMapping mapping;
    mapping.axes = axes;
    mapping.scale = scale;
    const QPointF centre = extent.center();
    const QPointF viewportCentre = QRectF(viewport).center();
    mapping.originX = viewportCentre.x() - scale * centre.x();
    // Plus here because projectedPixel subtracts the up term, so the extent's centre lands on the
    // viewport's centre.
    mapping.originY = viewportCentre.y() + scale * centre.y();
    return mapping;
}

QRectF boxExtent(const ViewAxes& axes, const Point& minimum, const Point& maximum)
{
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    double bottom = left;
    double top = -left;
    // Bits 0, 1 and 2 of corner pick max or min for x, y and z; corner 5 is (max x, min y, max z).
    for (int corner = 0; corner < 8; ++corner) {
        const Point p{corner & 1 ? maximum.x : minimum.x, corner & 2 ? maximum.y : minimum.y,
                      corner & 4 ? maximum.z : minimum.z};
        const double r = dot(p, axes.right);
        const double u = dot(p, axes.up);
        left = std::min(left, r);
        right = std::max(right, r);
        bottom = std::min(bottom, u);
        top = std::max(top, u);
    }
    return QRectF(QPointF(left, bottom), QPointF(right, top));
}

} // namespace ZedirOruveved
