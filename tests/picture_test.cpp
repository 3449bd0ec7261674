// The picture sheet, judged by its pixels at positions computed from the model: a fault
// must show in its --mark colour where its faces project, a clean mesh must show no
// problem colour at all, and a tiny fault on a large mesh must show in the inset.

#include "geometry/analyze_source.h"
#include "geometry/flipped_faces.h"
#include "pictures/face_marks.h"
#include "pictures/mesh_picture.h"
#include "support/test_meshes.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace ZedirOruveved;

namespace {

constexpr std::array<FaceMark, 7> problemMarks = {
    FaceMark::Degenerate, FaceMark::Duplicate, FaceMark::SelfIntersecting, FaceMark::NonManifold,
    FaceMark::OpenEdge,   FaceMark::Flipped,   FaceMark::ShellAtFault};

struct Drawn {
    PrintMesh mesh;
    MeshAnalysisResult analysis;
    std::vector<FaceMark> marks;
    MeshPicture picture;
};

Drawn draw(PrintMesh mesh, const std::vector<std::uint32_t>& shellAtFault = {})
{
    Drawn drawn;
    drawn.mesh = std::move(mesh);
    drawn.analysis = analyzeSource(drawn.mesh, MeshAnalysisOptions{});
    drawn.marks = faceMarks(drawn.mesh, drawn.analysis, flippedFaces(drawn.mesh, drawn.analysis), shellAtFault);
    drawn.picture = drawMeshPicture(
        drawn.mesh, drawn.analysis,
        MeshPictureLegend{QStringLiteral("test.stl"), QString(), QStringLiteral("verdict"), false}, shellAtFault);
    return drawn;
}

Point centroid(const PrintMesh& mesh, std::size_t face)
{
    const Triangle& t = mesh.triangles[face];
    const Point& a = mesh.vertices[t[0]];
    const Point& b = mesh.vertices[t[1]];
    const Point& c = mesh.vertices[t[2]];
    return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
}

// The face's normal as wound, not normalised.
Point woundNormal(const PrintMesh& mesh, std::size_t face)
{
    const Triangle& t = mesh.triangles[face];
    const Point& a = mesh.vertices[t[0]];
    const Point& b = mesh.vertices[t[1]];
    const Point& c = mesh.vertices[t[2]];
    const Point u{b.x - a.x, b.y - a.y, b.z - a.z};
    const Point v{c.x - a.x, c.y - a.y, c.z - a.z};
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// How squarely the face looks at the view's axis (0 edge-on, 1 square on).
double facing(const PrintMesh& mesh, std::size_t face, const ViewAxes& axes)
{
    const Point n = woundNormal(mesh, face);
    return std::fabs(dot(n, axes.towardViewer)) / std::sqrt(dot(n, n));
}

QRgb pixelAt(const QImage& image, const QPointF& position)
{
    return image.pixel(static_cast<int>(std::floor(position.x())), static_cast<int>(std::floor(position.y())));
}

std::string rgbText(QRgb colour)
{
    return "(" + std::to_string(qRed(colour)) + ", " + std::to_string(qGreen(colour)) + ", " +
           std::to_string(qBlue(colour)) + ")";
}

// The cube [0, 10]³ of TestMeshes::box.
PrintMesh cube()
{
    return TestMeshes::box({0, 0, 0}, {10, 10, 10});
}

PrintMesh cubeWithHole()
{
    PrintMesh mesh = cube();
    mesh.triangles.erase(mesh.triangles.begin() + 4); // half of the front face
    return mesh;
}

// A closed tetrahedral spike standing in the cube's top and piercing it.
PrintMesh cubeWithSpike()
{
    const PrintMesh spike{{{4, 4, 8}, {6, 4, 8}, {5, 6, 8}, {5, 5, 14}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}}};
    return TestMeshes::combined(cube(), spike);
}

} // namespace

TEST(Picture, CleanSphereShowsNoProblemColourAndItsLegend)
{
    const Drawn drawn = draw(TestMeshes::icosphere(3, 10.0));
    const QImage& image = drawn.picture.image;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (const FaceMark mark : problemMarks)
                ASSERT_NE(image.pixel(x, y), markColour(mark))
                    << "pixel " << x << ", " << y << " has the colour of " << faceMarkName(mark);
        }
    }
    for (const PictureView& view : drawn.picture.views) {
        EXPECT_FALSE(view.hasInset);
        // The sphere's centre shows its front, shaded as a face looking at the viewer.
        const QRgb centre = pixelAt(image, projectedPixel(view.mapping, {0, 0, 0}));
        EXPECT_EQ(qRed(centre) < qGreen(centre) && qGreen(centre) < qBlue(centre), true) << rgbText(centre);
    }
    // The legend's text is drawn (fonts work without a display): dark pixels below the views.
    int dark = 0;
    for (int y = drawn.picture.views[3].viewport.bottom() + 10; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    }
    EXPECT_GT(dark, 300);
}

// Every face with a finding shows its mark colour at its projected centre in every view
// that does not see it edge-on, in front of the model or behind it; open edges' ends
// carry a marker of their colour.
TEST(Picture, FaultShowsInItsMarkColourWhereItProjects)
{
    struct Case {
        const char* name;
        PrintMesh mesh;
        FaceMark fault;
    };
    const Case cases[] = {
        {"hole", cubeWithHole(), FaceMark::OpenEdge},
        {"self-intersecting spike", cubeWithSpike(), FaceMark::SelfIntersecting},
        // A cavity (faces 12 to 23) named by a verdict shows through the shell around it.
        {"shell at fault", TestMeshes::combined(TestMeshes::box({-5, -5, -5}, {15, 15, 15}), cube()),
         FaceMark::ShellAtFault},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::uint32_t> shellAtFault;
        if (testCase.fault == FaceMark::ShellAtFault)
            for (std::uint32_t face = 12; face < 24; ++face)
                shellAtFault.push_back(face);
        const Drawn drawn = draw(testCase.mesh, shellAtFault);
        int checked = 0;
        for (std::size_t face = 0; face < drawn.marks.size(); ++face) {
            if (drawn.marks[face] == FaceMark::Clean)
                continue;
            ASSERT_EQ(drawn.marks[face], testCase.fault) << "face " << face;
            for (const PictureView& view : drawn.picture.views) {
                if (facing(drawn.mesh, face, view.mapping.axes) < 0.2)
                    continue;
                const QRgb seen =
                    pixelAt(drawn.picture.image, projectedPixel(view.mapping, centroid(drawn.mesh, face)));
                EXPECT_EQ(seen, markColour(testCase.fault))
                    << "face " << face << " in the " << viewDirectionName(view.direction) << " view: " << rgbText(seen);
                ++checked;
            }
        }
        EXPECT_GE(checked, 4);
        for (const MeshIssue& issue : drawn.analysis.issues) {
            if (issue.kind != MeshIssueKind::BoundaryEdge)
                continue;
            for (const std::uint64_t end : {issue.first, issue.second}) {
                for (const PictureView& view : drawn.picture.views)
                    EXPECT_EQ(pixelAt(drawn.picture.image, projectedPixel(view.mapping, drawn.mesh.vertices[end])),
                              markColour(FaceMark::OpenEdge))
                        << "vertex " << end << " in the " << viewDirectionName(view.direction) << " view";
            }
        }
    }
}

// A face wound the wrong way round shows as the back of a face where the cube's front
// would be; in its mark colour instead where the analysis marks it.
TEST(Picture, FlippedFaceShowsAsTheBackOfAFace)
{
    PrintMesh mesh = cube();
    constexpr std::size_t flipped = 4; // half of the front face, y = 0
    std::swap(mesh.triangles[flipped][1], mesh.triangles[flipped][2]);
    const Drawn drawn = draw(mesh);
    int checked = 0;
    for (const PictureView& view : drawn.picture.views) {
        const Point outward{0, -1, 0};
        if (dot(outward, view.mapping.axes.towardViewer) < 0.2)
            continue; // the flipped face is hidden or edge-on here
        const Point wound = woundNormal(drawn.mesh, flipped);
        const QRgb expected = drawn.marks[flipped] == FaceMark::Clean ? shadedFaceColour(wound, view.mapping.axes)
                                                                      : markColour(drawn.marks[flipped]);
        ASSERT_NE(shadedFaceColour(wound, view.mapping.axes), shadedFaceColour(outward, view.mapping.axes));
        const QRgb seen = pixelAt(drawn.picture.image, projectedPixel(view.mapping, centroid(drawn.mesh, flipped)));
        EXPECT_EQ(seen, expected) << viewDirectionName(view.direction) << " view: " << rgbText(seen);
        // Its neighbour on the same side, wound correctly, shows as a front face.
        const QRgb neighbour =
            pixelAt(drawn.picture.image, projectedPixel(view.mapping, centroid(drawn.mesh, flipped + 1)));
        EXPECT_EQ(neighbour, shadedFaceColour(outward, view.mapping.axes)) << viewDirectionName(view.direction);
        ++checked;
    }
    EXPECT_EQ(checked, 2); // front and oblique
}

TEST(Picture, TinyFindingOnALargeMeshShowsInTheInset)
{
    PrintMesh mesh = TestMeshes::icosphere(5, 50.0);
    // Take out the triangle nearest the viewer of the front view.
    std::size_t frontMost = 0;
    for (std::size_t face = 0; face < mesh.triangles.size(); ++face) {
        if (centroid(mesh, face).y < centroid(mesh, frontMost).y)
            frontMost = face;
    }
    mesh.triangles.erase(mesh.triangles.begin() + static_cast<std::ptrdiff_t>(frontMost));
    const Drawn drawn = draw(mesh);
    int checked = 0;
    for (const PictureView& view : drawn.picture.views) {
        SCOPED_TRACE(viewDirectionName(view.direction));
        ASSERT_TRUE(view.hasInset);
        EXPECT_TRUE(view.viewport.contains(view.insetViewport));
        EXPECT_GT(view.insetMapping.scale, 5 * view.mapping.scale);
        for (std::size_t face = 0; face < drawn.marks.size(); ++face) {
            if (drawn.marks[face] == FaceMark::Clean || facing(drawn.mesh, face, view.mapping.axes) < 0.2)
                continue;
            const QPointF position = projectedPixel(view.insetMapping, centroid(drawn.mesh, face));
            ASSERT_TRUE(view.insetViewport.contains(position.toPoint()));
            EXPECT_EQ(pixelAt(drawn.picture.image, position), markColour(FaceMark::OpenEdge)) << "face " << face;
            ++checked;
        }
        // On the whole view the open edges' ends still carry their markers.
        for (const MeshIssue& issue : drawn.analysis.issues)
            EXPECT_EQ(pixelAt(drawn.picture.image, projectedPixel(view.mapping, drawn.mesh.vertices[issue.first])),
                      markColour(FaceMark::OpenEdge));
    }
    EXPECT_GE(checked, 6);
}

// Vertices that are not finite and corners past the vertex count are left out; the rest
// is drawn, and a mesh with nothing finite gives the legend alone.
TEST(Picture, BrokenInputDrawsWhatCanBeDrawn)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    PrintMesh broken = TestMeshes::scaled(TestMeshes::tetrahedron(), 10.0);
    broken.vertices.push_back({notANumber, 0, 0});
    broken.triangles.push_back({0, 1, 4});  // a corner that is not finite
    broken.triangles.push_back({0, 1, 99}); // a corner past the vertices
    const Drawn drawn = draw(broken);
    const PictureView& front = drawn.picture.views[0];
    const QRgb inside = pixelAt(drawn.picture.image, projectedPixel(front.mapping, {2, 0, 2}));
    EXPECT_NE(inside, qRgb(255, 255, 255)) << "the tetrahedron is drawn";

    const Drawn nothing = draw(PrintMesh{{{notANumber, 0, 0}, {0, notANumber, 0}, {0, 0, notANumber}}, {{0, 1, 2}}});
    EXPECT_FALSE(nothing.picture.image.isNull());
    const QRect viewport = nothing.picture.views[0].viewport;
    EXPECT_EQ(nothing.picture.image.pixel(viewport.center()), qRgb(255, 255, 255));

    // Finite coordinates far beyond single precision, with a tiny open finding among them.
    PrintMesh huge = TestMeshes::openBox();
    huge.vertices.push_back({1e300, -1e300, 1e300});
    huge.triangles.push_back({0, 1, static_cast<std::uint32_t>(huge.vertices.size() - 1)});
    EXPECT_FALSE(draw(huge).picture.image.isNull());
}

int main(int argc, char** argv)
{
    // Text in the legend needs the font database of a QGuiApplication; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
