#include "face_triangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ZedirOruveved {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

// The face corner a triangulation vertex stands for; none for a vertex the triangulation
// made itself where two outline edges cross.
struct CornerInfo {
    std::size_t corner = std::numeric_limits<std::size_t>::max();
};

// Faces carry how many outline edges separate them from the outside.
struct FaceInfo {
    int nesting = -1;
};

using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<CornerInfo, Kernel>;
using FaceBase =
    CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel, CGAL::Constrained_triangulation_face_base_2<Kernel>>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Triangulation = CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::Exact_predicates_tag>;

Point newellNormal(const std::vector<Point>& vertices, std::span<const std::uint32_t> corners)
{
    Point normal;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point& p = vertices[corners[i]];
        const Point& q = vertices[corners[(i + 1) % corners.size()]];
        normal.x += (p.y - q.y) * (p.z + q.z);
        normal.y += (p.z - q.z) * (p.x + q.x);
        normal.z += (p.x - q.x) * (p.y + q.y);
    }
    return normal;
}

void fan(std::span<const std::uint32_t> corners, std::vector<Triangle>& triangles)
{
    for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        triangles.push_back({corners[0], corners[i], corners[i + 1]});
}

// Marks every face with its nesting level, flooding out from the infinite face and
// stepping up by one across each constrained (outline) edge.
void markNesting(Triangulation& triangulation)
{
    std::vector<std::pair<Triangulation::Face_handle, int>> pending{{triangulation.infinite_face(), 0}};
    while (!pending.empty()) {
        std::vector<std::pair<Triangulation::Face_handle, int>> next;
        // Flood one level completely before the next, so a face gets its lowest level.
        while (!pending.empty()) {
            const auto [start, level] = pending.back();
            pending.pop_back();
            if (start->info().nesting != -1)
                continue;
            std::vector<Triangulation::Face_handle> stack{start};
            start->info().nesting = level;
            while (!stack.empty()) {
                const Triangulation::Face_handle face = stack.back();
                stack.pop_back();
                for (int side = 0; side < 3; ++side) {
                    const Triangulation::Face_handle neighbour = face->neighbor(side);
                    if (neighbour->info().nesting != -1)
                        continue;
                    if (triangulation.is_constrained(Triangulation::Edge(face, side))) {
                        next.emplace_back(neighbour, level + 1);
                    } else {
                        neighbour->info().nesting = level;
                        stack.push_back(neighbour);
                    }
                }
            }
        }
        pending = std::move(next);
    }
}

// The triangulation in the face's plane; false when the face has none there.
bool triangulateInPlane(const std::vector<Point>& vertices, std::span<const std::uint32_t> corners,
                        std::vector<Triangle>& triangles)
{
    for (const std::uint32_t corner : corners) {
        if (corner >= vertices.size())
            return false;
        const Point& p = vertices[corner];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    const Point normal = newellNormal(vertices, corners);
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (!(ax + ay + az > 0.0))
        return false;
    // Drop the normal's largest axis; the other two, in cyclic order, keep the face
    // counter-clockwise exactly when the normal points along the dropped axis.
    const int dropped = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    const double along = dropped == 0 ? normal.x : (dropped == 1 ? normal.y : normal.z);
    auto project = [dropped](const Point& p) {
        if (dropped == 0)
            return Kernel::Point_2(p.y, p.z);
        if (dropped == 1)
            return Kernel::Point_2(p.z, p.x);
        return Kernel::Point_2(p.x, p.y);
    };

    Triangulation triangulation;
    std::vector<Triangulation::Vertex_handle> handles;
    handles.reserve(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Triangulation::Vertex_handle handle = triangulation.insert(project(vertices[corners[i]]));
        if (handle->info().corner != std::numeric_limits<std::size_t>::max())
            return false; // two corners project onto one point
        handle->info().corner = i;
        handles.push_back(handle);
    }
    for (std::size_t i = 0; i < corners.size(); ++i)
        triangulation.insert_constraint(handles[i], handles[(i + 1) % corners.size()]);
    if (triangulation.number_of_vertices() != corners.size())
        return false; // outline edges cross or run through a corner
    markNesting(triangulation);

    std::vector<Triangle> inside;
    inside.reserve(corners.size() - 2);
    for (auto face = triangulation.finite_faces_begin(); face != triangulation.finite_faces_end(); ++face) {
        if (face->info().nesting % 2 != 1)
            continue;
        Triangle triangle{};
        for (int k = 0; k < 3; ++k)
            triangle[k] = corners[face->vertex(k)->info().corner];
        if (along < 0.0)
            std::swap(triangle[1], triangle[2]);
        inside.push_back(triangle);
    }
    if (inside.size() != corners.size() - 2)
        return false;
    // The triangulation's face order is its own; sorting keeps the output reproducible.
    std::sort(inside.begin(), inside.end());
    triangles.insert(triangles.end(), inside.begin(), inside.end());
    return true;
}

} // namespace

void triangulateFace(const std::vector<Point>& vertices, std::span<const std::uint32_t> corners,
                     std::vector<Triangle>& triangles)
{
    if (!triangulateInPlane(vertices, corners, triangles))
        fan(corners, triangles);
}

FaceTriangulation triangulateFaces(PolygonSoup soup)
{
    FaceTriangulation result;
    result.mesh.vertices = std::move(soup.vertices);
    std::vector<Triangle>& triangles = result.mesh.triangles;
    triangles.reserve(soup.faceCount());
    for (std::uint64_t face = 0; face < soup.faceCount(); ++face) {
        const std::uint64_t start = soup.faceStarts[face];
        const std::uint64_t end = soup.faceEnd(face);
        const std::span<const std::uint32_t> corners(soup.corners.data() + start, end - start);
        switch (corners.size()) {
        case 1:
            triangles.push_back({corners[0], corners[0], corners[0]});
            break;
        case 2:
            triangles.push_back({corners[0], corners[1], corners[1]});
            break;
        case 3:
            triangles.push_back({corners[0], corners[1], corners[2]});
            break;
        default:
            triangulateFace(result.mesh.vertices, corners, triangles);
            ++result.splitFaces;
        }
    }
    return result;
}

} // namespace ZedirOruveved
