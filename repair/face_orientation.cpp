#include "repair/detail/face_orientation.h"

#include "repair/detail/cgal_soup.h"
#include "repair/detail/face_pieces.h"

#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>

#include <algorithm>
#include <numeric>

namespace ZedirOruveved::RepairDetail {

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

// Hears which faces the orientation reversed and how many points it added. CGAL copies
// the visitor, so it only points at the counts.
struct OrientationRecorder : PMP::Default_orientation_visitor {
    std::vector<char>* reversed = nullptr;
    std::uint64_t* pointsAdded = nullptr;
    void polygon_orientation_reversed(std::size_t face) { (*reversed)[face] ^= 1; }
    void duplicated_vertex(std::size_t, std::size_t) { ++*pointsAdded; }
};

} // namespace

RepairStep orientFaces(RepairSoup& soup)
{
    RepairStep step;
    step.kind = RepairStepKind::OrientFaces;
    std::vector<KernelPoint> points = kernelPoints(soup.points);
    std::vector<SoupPolygon> polygons = soupPolygons(soup.triangles);
    std::vector<char> reversed(polygons.size(), 0);
    OrientationRecorder recorder;
    recorder.reversed = &reversed;
    recorder.pointsAdded = &step.verticesAdded;
    PMP::orient_polygon_soup(points, polygons, CGAL::parameters::visitor(recorder));

    soup.points.reserve(points.size());
    for (std::size_t v = soup.points.size(); v < points.size(); ++v)
        soup.points.push_back({points[v].x(), points[v].y(), points[v].z()});
    // CGAL reverses a face back to front; turning it so that it starts at its old first
    // corner again (where that corner is still there) gives back a reversed face exactly.
    for (std::size_t face = 0; face < polygons.size(); ++face) {
        Triangle& t = soup.triangles[face];
        const std::uint32_t first = t[0];
        for (int i = 0; i < 3; ++i)
            t[i] = static_cast<std::uint32_t>(polygons[face][i]);
        if (t[1] == first)
            t = {t[1], t[2], t[0]};
        else if (t[2] == first)
            t = {t[2], t[0], t[1]};
    }

    // Each piece may be wound either way now; keep the winding most of its faces had, so
    // that a flipped patch is what gets reversed. Whether that is outward is decided
    // later, for whole shells.
    FaceSets sets = edgeConnectedPieces(soup.triangles);
    std::vector<std::uint64_t> faces(soup.triangles.size(), 0), flipped(soup.triangles.size(), 0);
    for (std::uint32_t face = 0; face < soup.triangles.size(); ++face) {
        const std::uint32_t piece = sets.root(face);
        ++faces[piece];
        flipped[piece] += reversed[face];
    }
    for (std::uint32_t face = 0; face < soup.triangles.size(); ++face) {
        const std::uint32_t piece = sets.root(face);
        if (2 * flipped[piece] > faces[piece]) {
            std::swap(soup.triangles[face][1], soup.triangles[face][2]);
            reversed[face] ^= 1;
        }
        if (reversed[face])
            step.places.push_back(soup.faceOrigin[face]);
    }
    std::sort(step.places.begin(), step.places.end());
    step.facesReversed = step.places.size();
    return step;
}

bool formsSurface(const RepairSoup& soup)
{
    return PMP::is_polygon_soup_a_polygon_mesh(soupPolygons(soup.triangles));
}

} // namespace ZedirOruveved::RepairDetail
