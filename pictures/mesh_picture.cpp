/*
 * Draws the analysis as one PNG sheet: the views of allViewDirections in a grid two panels wide,
 * above a legend with the mesh's size, counts, verdict and a key of the findings present.
 * gatherFindings computes once the face marks, the drawable marked faces, one marker per flagged
 * vertex and the box around them all. drawView rasterizes each view into a face raster and a mark
 * overlay, colours every pixel from them, then stamps the markers. When the findings cover a small
 * part of the model, each view also gets a magnified inset of them; writeMeshPicture encodes the
 * sheet and writes it atomically.
 */
#include "mesh_picture.h"

#include "geometry/flipped_faces.h"
#include "view_raster.h"

#include "mesh_files/atomic_file_writing.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ZedirOruveved {
namespace {

// The sheet: a 2 × 2 grid of views above the legend.
constexpr int sheetWidth = 1280;
// viewWidth is 640 and sheetHeight 2 × 400 + 170 = 970; each viewport is 640 − 12 = 628 by 400 −
// 24 − 6 = 370 pixels.
constexpr int viewWidth = sheetWidth / 2;
constexpr int viewHeight = 400;
constexpr int legendHeight = 170;
constexpr int sheetHeight = 2 * viewHeight + legendHeight;
constexpr int viewLabelHeight = 24; // the view's name above its drawing
constexpr int viewGap = 6;          // between a view's drawing and its panel's edge
constexpr int modelMargin = 10;     // between the model and its view's edge
// The legend: file, size, counts and verdict on the left, the colour key in columns right.
constexpr double keyLeftShare = 0.4;
// The key starts at 1280 × 0.4 = 512 pixels, with columns 384 wide, so two columns fit.
constexpr double keyColumnShare = 0.3;

// A face with a finding is never drawn smaller than a square of this side.
constexpr int minimumMarkPixels = 7;
// Markers of point findings: a disc in the finding's colour inside a white and a dark ring.
constexpr double markerDiscRadius = 3.5;
constexpr double markerWhiteRadius = 5.0;
constexpr double markerDarkRadius = 6.0;

// The inset is added when the findings' box covers less than this share of the model's,
// measured as the square of the ratio of their diagonals (an area share). Its frame is
// this much larger than the findings and at least this share of the model's diagonal, so
// that a lone vertex is shown with its surroundings. With these sizes an inset always
// magnifies about twice or more.
constexpr double insetAreaShare = 0.05;
constexpr double insetFramePadding = 1.3;
constexpr double insetSmallestFrameShare = 0.02;
// For a 628 × 370 viewport the inset is int(628 × 0.48) = 301 by int(370 × 0.58) = 214 pixels, set
// insetMargin from the corner.
constexpr double insetWidthShare = 0.48;
constexpr double insetHeightShare = 0.58;
constexpr int insetMargin = 8;

constexpr QRgb backgroundColour = qRgb(255, 255, 255);
constexpr QRgb panelColour = qRgb(235, 235, 235);
constexpr QRgb outlineColour = qRgb(40, 40, 40);
constexpr QRgb textColour = qRgb(30, 30, 30);
constexpr QRgb acceptedColour = qRgb(0, 120, 0);
constexpr QRgb rejectedColour = qRgb(170, 0, 0);
// Shades: base colour times (ambient + diffuse · lambert), light from the viewer's upper left.
constexpr double frontBase[3] = {165, 185, 210};
// Back faces are brown and darker than front faces, so an inside-out shell or a view through a
// hole stands out.
constexpr double backBase[3] = {125, 85, 45};
// A front face with the light full on it gets factor 1, the base colour (165, 185, 210); with
// lambert 0 it gets 0.35 of it, (57, 64, 73).
constexpr double frontAmbient = 0.35;
constexpr double frontDiffuse = 0.65;
constexpr double backAmbient = 0.3;
constexpr double backDiffuse = 0.35;

// A flagged vertex drawn as a marker, with the mark (NonManifold or OpenEdge) that chooses its
// colour.
struct PointFinding {
    Point position;
    FaceMark mark = FaceMark::Clean;
};

// What the views draw besides the faces, gathered once for all views.
struct Findings {
    std::vector<FaceMark> marks;            // one per face
    std::vector<std::uint32_t> markedFaces; // faces with a finding that can be drawn
    std::vector<PointFinding> points;
    // Counts of flagged vertices, including those with non-finite positions that get no marker.
    std::uint64_t openEdgeEnds = 0;
    std::uint64_t nonManifoldVertices = 0;
    // minimum and maximum bound the finite corners of marked faces and the finite marker
    // positions, and mean something only when hasBox is set.
    bool hasBox = false;
    Point minimum;
    Point maximum;
};

// A unit normal in single precision; all zero for a face that cannot be drawn or has no finite,
// nonzero area.
struct FaceNormal {
    float x = 0;
    float y = 0;
    float z = 0;
};

bool finite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void include(Findings& findings, const Point& p)
{
    // A non-finite point would spoil the box, so it is skipped; the first finite point sets both
    // corners.
    if (!finite(p))
        return;
    if (!findings.hasBox) {
        findings.minimum = findings.maximum = p;
        findings.hasBox = true;
        return;
    }
    findings.minimum = {std::min(findings.minimum.x, p.x), std::min(findings.minimum.y, p.y),
                        std::min(findings.minimum.z, p.z)};
    findings.maximum = {std::max(findings.maximum.x, p.x), std::max(findings.maximum.y, p.y),
                        std::max(findings.maximum.z, p.z)};
}

bool drawable(const PrintMesh& mesh, const Triangle& t)
{
    const std::size_t count = mesh.vertices.size();
    return t[0] < count && t[1] < count && t[2] < count;
}

Findings gatherFindings(const PrintMesh& mesh, const MeshAnalysisResult& analysis,
                        const std::vector<std::uint32_t>& shellAtFault)
{
    Findings findings;
    findings.marks = faceMarks(mesh, analysis, flippedFaces(mesh, analysis), shellAtFault);
    for (std::size_t face = 0; face < findings.marks.size(); ++face) {
        const FaceMark mark = findings.marks[face];
        // Only marks other than Clean and InvalidIndex are kept, so every corner read below lies
        // within the vertices.
        if (mark == FaceMark::Clean || mark == FaceMark::InvalidIndex)
            continue;
        const Triangle& t = mesh.triangles[face];
        findings.markedFaces.push_back(static_cast<std::uint32_t>(face));
        for (const std::uint32_t corner : t)
            include(findings, mesh.vertices[corner]);
    }
    // Each vertex gets one marker; a non-manifold vertex outranks an open edge's end.
    std::vector<FaceMark> vertexMarks(mesh.vertices.size(), FaceMark::Clean);
    // Keeps the smaller mark, NonManifold before OpenEdge, and ignores indices past the vertices.
    const auto markVertex = [&](std::uint64_t vertex, FaceMark mark) {
        if (vertex < vertexMarks.size() && static_cast<int>(mark) < static_cast<int>(vertexMarks[vertex]))
            vertexMarks[vertex] = mark;
    };
    // A boundary edge issue names its two ends as first and second, and both get a marker.
    for (const MeshIssue& issue : analysis.issues) {
        if (issue.kind == MeshIssueKind::NonManifoldVertex) {
            markVertex(issue.first, FaceMark::NonManifold);
        } else if (issue.kind == MeshIssueKind::BoundaryEdge) {
            markVertex(issue.first, FaceMark::OpenEdge);
            markVertex(issue.second, FaceMark::OpenEdge);
        }
    }
    // Every flagged vertex is counted, but only a finite one gets a marker and widens the box.
    for (std::size_t vertex = 0; vertex < vertexMarks.size(); ++vertex) {
        const FaceMark mark = vertexMarks[vertex];
        if (mark == FaceMark::Clean)
            continue;
        (mark == FaceMark::NonManifold ? findings.nonManifoldVertices : findings.openEdgeEnds) += 1;
        if (!finite(mesh.vertices[vertex]))
            continue;
        findings.points.push_back({mesh.vertices[vertex], mark});
        include(findings, mesh.vertices[vertex]);
    }
    return findings;
}

std::vector<FaceNormal> faceNormals(const PrintMesh& mesh)
{
    // Starts with zero normals; a face that cannot be drawn, or whose cross product is zero or not
    // finite, keeps it.
    std::vector<FaceNormal> normals(mesh.triangles.size());
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        const Triangle& t = mesh.triangles[face];
        if (!drawable(mesh, t))
            continue;
        const Point& a = mesh.vertices[t[0]];
        const Point& b = mesh.vertices[t[1]];
        const Point& c = mesh.vertices[t[2]];
        const Point n = cross(difference(b, a), difference(c, a));
        const double length = std::sqrt(dot(n, n));
        if (length > 0 && std::isfinite(length))
            normals[face] = {static_cast<float>(n.x / length), static_cast<float>(n.y / length),
                             static_cast<float>(n.z / length)};
    }
    return normals;
}

// The light and the viewer direction of one view, ready for many faces.
struct Lighting {
    Point toward;
    Point light;
};

Lighting lighting(const ViewAxes& axes)
{
    // The light mixes left, up and toward the viewer in the view's own axes and is normalized;
    // with unit, perpendicular axes its length before that is √1.0125 ≈ 1.006.
    Point light{-0.35 * axes.right.x + 0.5 * axes.up.x + 0.8 * axes.towardViewer.x,
                -0.35 * axes.right.y + 0.5 * axes.up.y + 0.8 * axes.towardViewer.y,
                -0.35 * axes.right.z + 0.5 * axes.up.z + 0.8 * axes.towardViewer.z};
    const double length = std::sqrt(dot(light, light));
    light = {light.x / length, light.y / length, light.z / length};
    return {axes.towardViewer, light};
}

QRgb shade(const Point& unitNormal, const Lighting& lights)
{
    // A zero normal counts as front with lambert 0, so it gets the front ambient shade.
    const bool front = dot(unitNormal, lights.toward) >= 0;
    // The absolute value lights a face the same whichever side the light falls on.
    const double lambert = std::fabs(dot(unitNormal, lights.light));
    const double* base = front ? frontBase : backBase;
    const double factor = front ? frontAmbient + frontDiffuse * lambert : backAmbient + backDiffuse * lambert;
    return qRgb(static_cast<int>(base[0] * factor), static_cast<int>(base[1] * factor),
                static_cast<int>(base[2] * factor));
}

// Every value of the overlay stands for one mark: its precedence plus one.
std::uint8_t overlayValue(FaceMark mark)
{
    // 0 in the overlay means no mark, so each mark is stored shifted by one: InvalidIndex is 1 and
    // Clean 9; overlayMark undoes the shift.
    return static_cast<std::uint8_t>(static_cast<int>(mark) + 1);
}

FaceMark overlayMark(std::uint8_t value)
{
    return static_cast<FaceMark>(value - 1);
}

// A marker's rings, or its disc: all rings go first, so that markers close together keep
// every disc whole.
enum class MarkerPart { Rings, Disc };

void stampMarker(QImage& image, const QRect& clip, const QPointF& centre, QRgb colour, MarkerPart part)
{
    const double reachOut = markerDarkRadius + 1;
    // Comparing in double first rejects centres far outside the view and non-finite ones, since
    // every comparison with NaN is false, before anything is converted to int.
    if (!(centre.x() > clip.left() - reachOut && centre.x() < clip.right() + reachOut &&
          centre.y() > clip.top() - reachOut && centre.y() < clip.bottom() + reachOut))
        return; // outside the view, or not finite
    // reach is ceil(6) = 6 pixels around the centre's pixel, enough for the outer ring.
    const int reach = static_cast<int>(std::ceil(markerDarkRadius));
    const int centreX = static_cast<int>(std::floor(centre.x()));
    const int centreY = static_cast<int>(std::floor(centre.y()));
    if (centreX + reach < clip.left() || centreX - reach > clip.right() || centreY + reach < clip.top() ||
        centreY - reach > clip.bottom())
        return;
    // The loops stay inside the clip, so a marker near the view's edge is cut off instead of
    // spilling onto a neighbouring panel.
    for (int y = std::max(clip.top(), centreY - reach); y <= std::min(clip.bottom(), centreY + reach); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = std::max(clip.left(), centreX - reach); x <= std::min(clip.right(), centreX + reach); ++x) {
            // Distances are taken from pixel centres. The rings pass paints white for 3.5 < d ≤ 5
            // and dark for 5 < d ≤ 6 and leaves the disc alone; the disc pass paints only d ≤ 3.5.
            const double distance = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            if (distance <= markerDiscRadius) {
                if (part == MarkerPart::Disc)
                    row[x] = colour;
            } else if (part == MarkerPart::Disc) {
                continue;
            } else if (distance <= markerWhiteRadius)
                row[x] = backgroundColour;
            else if (distance <= markerDarkRadius)
                row[x] = outlineColour;
        }
    }
}

// One drawing of the mesh into `viewport` of the sheet through `mapping`.
void drawView(QImage& image, const QRect& viewport, const ViewMapping& mapping, const PrintMesh& mesh,
              const std::vector<FaceNormal>& normals, const Findings& findings)
{
    const int width = viewport.width();
    const int height = viewport.height();
    // All faces go into the depth raster, which gives the face seen at each pixel or noFace;
    // marked faces then go into the overlay at least minimumMarkPixels across, so a tiny finding
    // stays visible.
    const std::vector<ScreenVertex> screen = screenVertices(mesh, mapping, viewport.topLeft());
    DepthRaster raster = makeDepthRaster(width, height);
    drawFaces(screen, mesh.triangles, raster);
    OverlayRaster overlay = makeOverlayRaster(width, height);
    for (const std::uint32_t face : findings.markedFaces)
        drawOverlayFace(screen, mesh.triangles[face], overlayValue(findings.marks[face]), minimumMarkPixels, overlay);

    const Lighting lights = lighting(mapping.axes);
    // Mark colours are looked up by the mark's value, built once per view rather than per pixel.
    QRgb markColours[allFaceMarks.size()];
    for (const FaceMark mark : allFaceMarks)
        markColours[static_cast<int>(mark)] = markColour(mark);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(viewport.top() + y)) + viewport.left();
        const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::size_t index = rowStart + static_cast<std::size_t>(x);
            // Per pixel, a mark's colour wins, then the outline, then the background where no face
            // is, then the shaded face.
            if (const std::uint8_t value = overlay.values[index]; value != 0) {
                row[x] = markColours[static_cast<int>(overlayMark(value))];
                continue;
            }
            // Outline marked regions where they meet anything else.
            if ((x > 0 && overlay.values[index - 1] != 0) || (x + 1 < width && overlay.values[index + 1] != 0) ||
                (y > 0 && overlay.values[index - static_cast<std::size_t>(width)] != 0) ||
                (y + 1 < height && overlay.values[index + static_cast<std::size_t>(width)] != 0)) {
                // A pixel is outlined when one of its four neighbours carries a mark, so the
                // outline lies just outside the marked region.
                row[x] = outlineColour;
                continue;
            }
            const std::uint32_t face = raster.faces[index];
            if (face == noFace) {
                row[x] = backgroundColour;
                continue;
            }
            // A face whose normal could not be found has a zero normal here and gets the front
            // ambient shade.
            const FaceNormal& n = normals[face];
            row[x] = shade({n.x, n.y, n.z}, lights);
        }
    }
    // All rings go first, then all discs, so no marker's rings cover another marker's disc.
    for (const MarkerPart part : {MarkerPart::Rings, MarkerPart::Disc}) {
        for (const PointFinding& point : findings.points)
            stampMarker(image, viewport, projectedPixel(mapping, point.position),
                        markColours[static_cast<int>(point.mark)], part);
    }
}

QString viewLabel(ViewDirection direction)
{
    const char* axes = "";
    switch (direction) {
    case ViewDirection::Front:
        axes = "x to the right, z up";
        break;
    case ViewDirection::Side:
        axes = "from the right: y to the right, z up";
        break;
    case ViewDirection::Top:
        axes = "x to the right, y up";
        break;
    case ViewDirection::Oblique:
        axes = "from the front, right and above";
        break;
    }
    return QStringLiteral("%1 (%2)").arg(QLatin1String(viewDirectionName(direction)), QLatin1String(axes));
}

double diagonal(const Point& minimum, const Point& maximum)
{
    const Point d = difference(maximum, minimum);
    return std::sqrt(dot(d, d));
}

// The findings' frame in one view: their extent, padded and never smaller than a share of
// the model, as a square.
QRectF insetExtent(const ViewAxes& axes, const Findings& findings, double modelDiagonal, double aspect)
{
    const QRectF extent = boxExtent(axes, findings.minimum, findings.maximum);
    // The side is the findings' extent padded by 1.3, no smaller than 2% of the model's diagonal,
    // and 1.0 when neither is positive (one finding on a model with no extent, or not a number).
    // The width is side × aspect, so the frame takes the inset's shape: about 1.41 times as wide
    // as high for a 301 × 214 inset.
    double side = std::max(extent.width(), extent.height()) * insetFramePadding;
    side = std::max(side, modelDiagonal * insetSmallestFrameShare);
    if (!(side > 0))
        side = 1.0;
    const QPointF centre = extent.center();
    return QRectF(centre.x() - side * aspect / 2, centre.y() - side / 2, side * aspect, side);
}

// The corner of the viewport for the inset that lies farthest from the findings.
QRect insetPlace(const QRect& viewport, const QPointF& findingsPixel)
{
    const int width = static_cast<int>(viewport.width() * insetWidthShare);
    const int height = static_cast<int>(viewport.height() * insetHeightShare);
    QRect best;
    double bestDistance = -1;
    // Tries the four corners, bottom right first, and keeps the one whose centre lies farthest
    // from the findings; on a tie the corner tried first stays.
    for (const bool right : {true, false}) {
        for (const bool bottom : {true, false}) {
            const int left = right ? viewport.right() - insetMargin - width + 1 : viewport.left() + insetMargin;
            const int top = bottom ? viewport.bottom() - insetMargin - height + 1 : viewport.top() + insetMargin;
            const QRect place(left, top, width, height);
            const double distance = std::hypot(QRectF(place).center().x() - findingsPixel.x(),
                                               QRectF(place).center().y() - findingsPixel.y());
            if (distance > bestDistance) {
                bestDistance = distance;
                best = place;
            }
        }
    }
    return best;
}

QString countText(std::uint64_t count, const char* one, const char* many)
{
    // %L1 groups digits by the locale; the singular form is used only for exactly one.
    return QStringLiteral("%L1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString sizeText(const MeshAnalysisResult& analysis, const QString& unit)
{
    if (!analysis.bounds.valid)
        return QStringLiteral("size unknown: no finite vertex");
    const Point& low = analysis.bounds.minimum;
    const Point& high = analysis.bounds.maximum;
    const QString suffix =
        unit.isEmpty() ? QStringLiteral(" (no unit in the file)") : QStringLiteral(" (unit: %1)").arg(unit);
    // Each axis's extent is shown with five significant digits.
    return QStringLiteral("size %1 × %2 × %3%4")
        .arg(QString::number(high.x - low.x, 'g', 5), QString::number(high.y - low.y, 'g', 5),
             QString::number(high.z - low.z, 'g', 5), suffix);
}

void drawLegend(QPainter& painter, const QRect& area, const MeshAnalysisResult& analysis, const Findings& findings,
                const MeshPictureLegend& legend)
{
    QFont font = painter.font();
    font.setPixelSize(15);
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(18);
    // Baselines are 22 pixels apart, starting 26 pixels below the legend's top.
    const int line = 22;
    int y = area.top() + 26;
    const int left = area.left() + 14;
    painter.setPen(QColor(textColour));
    painter.setFont(bold);
    painter.drawText(left, y, legend.name);
    painter.setFont(font);
    y += line + 4;
    painter.drawText(left, y, sizeText(analysis, legend.unit));
    y += line;
    painter.drawText(left, y,
                     countText(analysis.vertexCount, "vertex", "vertices") + QStringLiteral(", ") +
                         countText(analysis.triangleCount, "triangle", "triangles") + QStringLiteral(", ") +
                         countText(analysis.components, "component", "components"));
    y += line;
    painter.setPen(QColor(legend.accepted ? acceptedColour : rejectedColour));
    painter.setFont(bold);
    // The verdict wraps within the legend's left share, 512 − 30 = 482 pixels wide, down to the
    // legend's bottom.
    const QRect verdictBox(left, y - 4, static_cast<int>(keyLeftShare * area.width()) - 30, area.bottom() - y);
    painter.drawText(verdictBox, Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft, legend.verdict);

    // The key: one row per kind of finding present, then the back faces.
    painter.setFont(font);
    painter.setPen(QColor(textColour));
    const int keyLeft = area.left() + static_cast<int>(keyLeftShare * area.width());
    int keyY = area.top() + 14;
    const int keyColumnWidth = static_cast<int>(keyColumnShare * area.width());
    int column = 0;
    // Draws one key row and moves down a line; when another line would pass the legend's bottom,
    // the next row starts a new column at the top.
    const auto keyRow = [&](auto drawSwatch, const QString& text) {
        const int x = keyLeft + column * keyColumnWidth;
        drawSwatch(QRect(x, keyY, 16, 16));
        painter.setPen(QColor(textColour));
        painter.drawText(QRect(x + 24, keyY - 2, keyColumnWidth - 28, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
        keyY += line;
        if (keyY + line > area.bottom()) {
            keyY = area.top() + 14;
            ++column;
        }
    };
    // Faces per mark, indexed by the mark's value; Clean faces are counted but get no row.
    std::uint64_t counts[allFaceMarks.size()] = {};
    for (const FaceMark mark : findings.marks)
        counts[static_cast<int>(mark)] += 1;
    for (const FaceMark mark : allFaceMarks) {
        if (mark == FaceMark::Clean || counts[static_cast<int>(mark)] == 0)
            continue;
        const std::uint64_t count = counts[static_cast<int>(mark)];
        const QString text =
            mark == FaceMark::InvalidIndex
                ? countText(count, "face with a corner past the vertices (not drawn)",
                            "faces with a corner past the vertices (not drawn)")
                : countText(count, "face", "faces") + QStringLiteral(" ") + QLatin1String(faceMarkMeaning(mark));
        keyRow([&](const QRect& swatch) { painter.fillRect(swatch, QColor(markColour(mark))); }, text);
    }
    // Rows for the vertex markers, drawn as a small ringed disc like the markers, and only when
    // there are any.
    const auto markerRow = [&](FaceMark mark, std::uint64_t count, const char* one, const char* many) {
        if (count == 0)
            return;
        keyRow(
            [&](const QRect& swatch) {
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.setPen(QPen(QColor(outlineColour), 1));
                painter.setBrush(QColor(markColour(mark)));
                painter.drawEllipse(swatch.adjusted(2, 2, -2, -2));
                painter.setBrush(Qt::NoBrush);
            },
            countText(count, one, many));
    };
    markerRow(FaceMark::NonManifold, findings.nonManifoldVertices, "non-manifold vertex", "non-manifold vertices");
    markerRow(FaceMark::OpenEdge, findings.openEdgeEnds, "end of an open edge", "ends of open edges");
    if (findings.markedFaces.empty() && findings.points.empty())
        keyRow([&](const QRect&) {}, QStringLiteral("no faces with findings"));
    keyRow(
        [&](const QRect& swatch) {
            // The back-face swatch: normal (0, 0, −1) against a viewer at (0, 0, 1) is a back
            // face, and a light along the normal gives lambert 1, so factor 0.65 and colour (81,
            // 55, 29).
            painter.fillRect(swatch, QColor(shade({0, 0, -1}, Lighting{{0, 0, 1}, {0, 0, 1}})));
        },
        QStringLiteral("back of a face (inside out, or through a hole)"));
}

} // namespace

// Gives the shade drawView uses for a face of this normal in this view; a zero or non-finite
// normal gets the zero-normal shade, as faceNormals leaves such faces.
QRgb shadedFaceColour(const Point& normal, const ViewAxes& axes)
{
    const double length = std::sqrt(dot(normal, normal));
    if (!(length > 0) || !std::isfinite(length))
        return shade({0, 0, 0}, lighting(axes));
    // The same single precision as the drawn faces, so that both give the very same shade.
    const FaceNormal n{static_cast<float>(normal.x / length), static_cast<float>(normal.y / length),
                       static_cast<float>(normal.z / length)};
    return shade({n.x, n.y, n.z}, lighting(axes));
}

QString unitText(const std::optional<LengthUnit>& unit)
{
    // An absent unit becomes an empty text, which sizeText reports as no unit in the file.
    return unit ? QLatin1String(lengthUnitName(*unit)) : QString();
}

QRgb markColour(FaceMark mark)
{
    const Colour colour = faceMarkColour(mark);
    return qRgb(colour.red, colour.green, colour.blue);
}

MeshPicture drawMeshPicture(const PrintMesh& mesh, const MeshAnalysisResult& analysis, const MeshPictureLegend& legend,
                            const std::vector<std::uint32_t>& shellAtFault)
{
    MeshPicture picture;
    picture.image = QImage(sheetWidth, sheetHeight, QImage::Format_RGB32);
    picture.image.fill(backgroundColour);
    const Findings findings = gatherFindings(mesh, analysis, shellAtFault);
    const std::vector<FaceNormal> normals = faceNormals(mesh);
    // Without a valid box there is no finite vertex to frame, so the views stay blank under their
    // labels while the legend is still drawn.
    const bool drawn = analysis.bounds.valid;
    const double modelDiagonal = drawn ? diagonal(analysis.bounds.minimum, analysis.bounds.maximum) : 0.0;
    const double findingsDiagonal = findings.hasBox ? diagonal(findings.minimum, findings.maximum) : 0.0;
    // The inset is used when the findings' diagonal squared is under 0.05 times the model's, a
    // diagonal under about 22% of it: on a model of diagonal 10, findings of diagonal 2 zoom (4 <
    // 5), of diagonal 3 do not (9 > 5).
    const bool zoom = drawn && findings.hasBox &&
                      findingsDiagonal * findingsDiagonal < insetAreaShare * modelDiagonal * modelDiagonal;

    QPainter painter(&picture.image);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    for (std::size_t index = 0; index < allViewDirections.size(); ++index) {
        PictureView& view = picture.views[index];
        view.direction = allViewDirections[index];
        // Panels fill the grid row by row, two per row: index 0 top left, 1 top right, 2 bottom
        // left.
        const int panelLeft = static_cast<int>(index % 2) * viewWidth;
        const int panelTop = static_cast<int>(index / 2) * viewHeight;
        const QRect panel(panelLeft, panelTop, viewWidth, viewHeight);
        painter.fillRect(panel.adjusted(2, 2, -2, -2), QColor(panelColour));
        painter.setPen(QColor(textColour));
        painter.drawText(QRect(panelLeft + viewGap + 4, panelTop + 2, viewWidth, viewLabelHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, viewLabel(view.direction));
        view.viewport = QRect(panelLeft + viewGap, panelTop + viewLabelHeight, viewWidth - 2 * viewGap,
                              viewHeight - viewLabelHeight - viewGap);
        const ViewAxes axes = viewAxes(view.direction);
        const QRectF modelExtent = drawn ? boxExtent(axes, analysis.bounds.minimum, analysis.bounds.maximum) : QRectF();
        view.mapping = fittedMapping(axes, modelExtent, view.viewport, modelMargin);
        if (!drawn) {
            painter.fillRect(view.viewport, QColor(backgroundColour));
            continue;
        }
        drawView(picture.image, view.viewport, view.mapping, mesh, normals, findings);
        if (!zoom)
            continue;

        // The inset takes the corner farthest from the projected centre of the findings' box, so
        // that it hides them as little as it can.
        const Point centre{(findings.minimum.x + findings.maximum.x) / 2, (findings.minimum.y + findings.maximum.y) / 2,
                           (findings.minimum.z + findings.maximum.z) / 2};
        view.insetViewport = insetPlace(view.viewport, projectedPixel(view.mapping, centre));
        const double aspect = static_cast<double>(view.insetViewport.width()) / view.insetViewport.height();
        const QRectF frame = insetExtent(axes, findings, modelDiagonal, aspect);
        view.insetMapping = fittedMapping(axes, frame, view.insetViewport, 0);
        view.hasInset = true;
        // Where the inset looks, on the whole view.
        const QPointF corner = projectedPixel(view.mapping, {0, 0, 0});
        const double scale = view.mapping.scale;
        const QRectF region(corner.x() + scale * frame.left(), corner.y() - scale * frame.bottom(),
                            scale * frame.width(), scale * frame.height());
        painter.setPen(QPen(QColor(outlineColour), 1, Qt::DashLine));
        painter.drawRect(region.adjusted(-2, -2, 2, 2));
        drawView(picture.image, view.insetViewport, view.insetMapping, mesh, normals, findings);
        painter.setPen(QPen(QColor(outlineColour), 2));
        painter.drawRect(QRectF(view.insetViewport).adjusted(-1, -1, 1, 1));
        painter.setPen(QColor(textColour));
        // The zoom is the inset's scale over the view's, shown with three significant digits.
        painter.drawText(view.insetViewport.adjusted(6, 2, -6, -2), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("zoom ×%1").arg(view.insetMapping.scale / view.mapping.scale, 0, 'g', 3));
    }
    drawLegend(painter, QRect(0, 2 * viewHeight, sheetWidth, legendHeight), analysis, findings, legend);
    painter.end();
    return picture;
}

std::string writeMeshPicture(const QString& path, const MeshPicture& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded into memory first, so a failed encoding leaves no file behind.
    if (!picture.image.save(&buffer, "PNG"))
        return "cannot encode the picture as PNG";
    // Returns the writer's problem, or its empty text on success.
    return writeFileAtomically(path, bytes);
}

} // namespace ZedirOruveved
