/*
 * Runs the steps that need a connected surface on a CGAL surface mesh built from the soup. These
 * are stitching borders and filling holes when the soup is open, rebuilding a closed surface that
 * crosses itself, and dropping small shells when the options ask for it. Steps are collected
 * locally and appended to the caller's list only when all of them finish. Any exception other than
 * an allocation failure becomes a message naming the running step and leaves the soup as it was;
 * on success the mesh is written back into the soup with fresh vertex numbers.
 */
#include "repair/detail/surface_repair.h"

#include "repair/detail/cgal_soup.h"

#include "geometry/invariant.h"

#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/stitch_borders.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/boost/graph/helpers.h>

#include <cmath>
#include <exception>
#include <iterator>
#include <new>

namespace ZedirOruveved::RepairDetail {

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using Face = SurfaceMesh::Face_index;
using Vertex = SurfaceMesh::Vertex_index;
using Halfedge = SurfaceMesh::Halfedge_index;

// The shells of a closed surface: the shell of each face and each shell's signed volume
// and face count.
struct Shells {
    SurfaceMesh::Property_map<Face, std::size_t> shellOf;
    std::vector<double> signedVolume;
    std::vector<std::uint64_t> faces;
};

Shells describe(SurfaceMesh& mesh, SurfaceMesh::Property_map<Face, std::size_t> shellOf)
{
    Shells shells;
    shells.shellOf = shellOf;
    // connected_components labels every face with its component number and returns how many
    // components there are, which sizes the per-shell sums.
    const std::size_t count = PMP::connected_components(mesh, shellOf);
    shells.signedVolume.assign(count, 0.0);
    shells.faces.assign(count, 0);
    for (Face f : mesh.faces()) {
        const Halfedge h = mesh.halfedge(f);
        const KernelPoint& a = mesh.point(mesh.target(h));
        const KernelPoint& b = mesh.point(mesh.target(mesh.next(h)));
        // target(h), target(next(h)) and source(h) are the face's corners in a rotation of their
        // winding order, so the sign follows the face's orientation.
        const KernelPoint& c = mesh.point(mesh.source(h));
        // The signed volume of the tetrahedron on the origin, as the analysis sums it.
        const double volume = (a.x() * (b.y() * c.z() - b.z() * c.y()) - a.y() * (b.x() * c.z() - b.z() * c.x()) +
                               a.z() * (b.x() * c.y() - b.y() * c.x())) /
                              6.0;
        shells.signedVolume[shellOf[f]] += volume;
        ++shells.faces[shellOf[f]];
    }
    return shells;
}

std::size_t borderEdges(const SurfaceMesh& mesh, Halfedge h)
{
    std::size_t count = 0;
    // h is a border halfedge, so walking around its face walks the hole's border, and the count is
    // the hole's edge count.
    for (Halfedge around : CGAL::halfedges_around_face(h, mesh)) {
        static_cast<void>(around);
        ++count;
    }
    return count;
}

void fillHoles(SurfaceMesh& mesh, const RepairOptions& options, RepairStep& step)
{
    std::vector<Halfedge> holes;
    PMP::extract_boundary_cycles(mesh, std::back_inserter(holes));
    for (Halfedge h : holes) {
        const std::size_t edges = borderEdges(mesh, h);
        // Holes with more edges than the option allows are left open, and their sizes are
        // reported.
        if (edges > options.maximumHoleEdges) {
            step.holesLeftOpen.push_back(edges);
            continue;
        }
        std::vector<Face> patch;
        std::vector<Vertex> inside;
        PMP::triangulate_refine_and_fair_hole(mesh, h, std::back_inserter(patch), std::back_inserter(inside));
        // An empty patch means the hole could not be triangulated; it stays open and is reported
        // just like an oversized hole.
        if (patch.empty()) {
            step.holesLeftOpen.push_back(edges);
            continue;
        }
        ++step.holesFilled;
        step.facesAdded += patch.size();
        step.verticesAdded += inside.size();
    }
}

void dropSmallShells(SurfaceMesh& mesh, const Shells& shells, const RepairOptions& options, RepairStep& step)
{
    std::vector<std::size_t> small;
    for (std::size_t shell = 0; shell < shells.faces.size(); ++shell) {
        // A shell is dropped when either its absolute volume or its face count is below the
        // threshold; a threshold of 0 never matches, since both tests use <.
        if (std::fabs(shells.signedVolume[shell]) < options.dropVolumeBelow ||
            shells.faces[shell] < options.dropFacesBelow) {
            small.push_back(shell);
            step.facesRemoved += shells.faces[shell];
        }
    }
    step.shellsChanged = small.size();
    if (!small.empty())
        PMP::remove_connected_components(mesh, small, shells.shellOf);
}

void toSoup(SurfaceMesh& mesh, RepairSoup& soup)
{
    // collect_garbage makes the remaining vertex indices consecutive from 0, so v.idx() can serve
    // as the soup index for each corner.
    mesh.collect_garbage();
    soup.points.clear();
    soup.points.reserve(mesh.number_of_vertices());
    for (Vertex v : mesh.vertices()) {
        const KernelPoint& p = mesh.point(v);
        soup.points.push_back({p.x(), p.y(), p.z()});
    }
    soup.triangles.clear();
    soup.triangles.reserve(mesh.number_of_faces());
    for (Face f : mesh.faces()) {
        Triangle t{};
        int corner = 0;
        for (Vertex v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) {
            // Every face must be a triangle, because a fourth corner would not fit the three slots
            // of Triangle.
            MORVANE_INVARIANT(corner < 3);
            t[corner++] = static_cast<std::uint32_t>(v.idx());
        }
        soup.triangles.push_back(t);
    }
}

} // namespace

std::string repairSurface(RepairSoup& soup, const SurfaceFaults& faults, const RepairOptions& options,
                          std::vector<RepairStep>& steps)
{
    SurfaceMesh mesh;
    PMP::polygon_soup_to_polygon_mesh(kernelPoints(soup.points), soupPolygons(soup.triangles), mesh);
    std::vector<RepairStep> ran;
    bool rebuilt = false;
    RepairStepKind current = RepairStepKind::StitchBorders;
    try {
        if (faults.open) {
            RepairStep stitch;
            stitch.kind = current = RepairStepKind::StitchBorders;
            // stitch_borders returns how many pairs of border halfedges it merged.
            stitch.edgesStitched = PMP::stitch_borders(mesh);
            ran.push_back(stitch);

            RepairStep fill;
            fill.kind = current = RepairStepKind::FillHoles;
            fillHoles(mesh, options, fill);
            rebuilt = rebuilt || fill.holesFilled > 0;
            ran.push_back(std::move(fill));
        }
        // Self-intersections are resolved only when the surface is now closed; an open result
        // skips this step, and the verdict names what remains.
        const bool closed = CGAL::is_closed(mesh);
        if (faults.selfIntersecting && closed) {
            RepairStep resolve;
            resolve.kind = current = RepairStepKind::ResolveSelfIntersections;
            // facesRemoved holds the face count before the rebuild and facesAdded the count after
            // it, which describeRepairStep reports as "N faces became M".
            resolve.facesRemoved = mesh.number_of_faces();
            // Whether CGAL fixed every crossing does not matter here: the analysis of the
            // result judges that.
            PMP::experimental::autorefine_and_remove_self_intersections(mesh);
            mesh.collect_garbage();
            resolve.facesAdded = mesh.number_of_faces();
            rebuilt = true;
            ran.push_back(resolve);
        }
        if (options.dropVolumeBelow > 0.0 || options.dropFacesBelow > 0) {
            RepairStep drop;
            drop.kind = current = RepairStepKind::DropSmallShells;
            // The shell labels live in a temporary face property that is removed again afterwards,
            // so the mesh written back carries no extra data.
            auto shellOf = mesh.add_property_map<Face, std::size_t>("f:repair_shell", 0).first;
            dropSmallShells(mesh, describe(mesh, shellOf), options, drop);
            mesh.remove_property_map(shellOf);
            ran.push_back(drop);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::string("repair step failed: ") + repairStepName(current);
    }
    toSoup(mesh, soup);
    // Once faces were filled or rebuilt, or the face count changed, soup faces no longer match
    // input triangles one to one, so faceOrigin is emptied.
    if (rebuilt || soup.triangles.size() != soup.faceOrigin.size())
        soup.faceOrigin.clear();
    steps.insert(steps.end(), ran.begin(), ran.end());
    return {};
}

} // namespace ZedirOruveved::RepairDetail
