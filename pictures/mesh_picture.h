#pragma once
// A picture of a mesh and of what its analysis found, for a person to look at instead of
// reading indices: one sheet with four orthographic views (front, side, top, oblique),
// faces flat-shaded by their normal and painted in depth order, back faces (a face seen
// from behind: an inside-out part, or the inside through a hole) in a dim colour of their
// own. Faces with a finding are painted over everything in their --mark colour, never
// smaller than a few pixels and outlined; non-manifold vertices and the ends of open edges
// get round markers. When the findings cover only a small part of the model, every view
// gains an inset framed on the findings. A legend names the file, its size, the counts and
// the verdict. Nothing needs a display: the sheet is drawn into an image in memory.

#include "pictures/face_marks.h"
#include "pictures/orthographic_view.h"

#include "geometry/mesh_analysis.h"
#include "geometry/print_mesh.h"
#include "mesh_files/length_unit.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZedirOruveved {

// What the legend says beside the counts.
struct MeshPictureLegend {
    QString name;    // the file name
    QString unit;    // the length unit ("millimeter"), empty when the file names none
    QString verdict; // "accepted", or why the mesh or the Boolean was refused
    bool accepted = false;
};

// Where one view lies on the sheet, so that a point of the model can be found on it with
// projectedPixel(mapping, point).
struct PictureView {
    ViewDirection direction = ViewDirection::Front;
    QRect viewport;      // the pixels of the view
    ViewMapping mapping; // model to sheet pixels
    bool hasInset = false;
    QRect insetViewport;      // inside viewport
    ViewMapping insetMapping; // model to sheet pixels, framed on the findings
};

struct MeshPicture {
    QImage image;
    std::array<PictureView, 4> views; // in the order of allViewDirections
};

// Draws the sheet of `mesh`.
// - Needs `analysis` to be the analysis of `mesh` with its issues collected;
//   `shellAtFault` holds the faces of the shells the verdict names (painted as
//   FaceMark::ShellAtFault where no finding of the analysis outranks it).
// - Faces with a corner past the vertex count or at a vertex that is not finite are not
//   drawn; a mesh with no finite vertex gives a sheet with the legend alone.
// - Requires a QGuiApplication (text needs the font database); works without a display
//   on the "offscreen" platform.
MeshPicture drawMeshPicture(const PrintMesh& mesh, const MeshAnalysisResult& analysis, const MeshPictureLegend& legend,
                            const std::vector<std::uint32_t>& shellAtFault = {});

// The shade of a face with (not necessarily unit) normal `normal` seen in `axes`: a light
// blue-grey when it faces the viewer, a dim brown when it faces away.
QRgb shadedFaceColour(const Point& normal, const ViewAxes& axes);

QRgb markColour(FaceMark mark);

// The legend's name of a file's unit: its 3MF spelling, or empty when the file names none.
QString unitText(const std::optional<LengthUnit>& unit);

// Encodes the sheet as PNG and writes it to `path` through a temporary file; returns the
// problem, or an empty text on success (no file is left behind on failure).
std::string writeMeshPicture(const QString& path, const MeshPicture& picture);

} // namespace ZedirOruveved
