/*
 * Builds the small meshes the tests share, as PrintMesh values holding points and triangles of
 * three vertex indices. The solid builders lay out their vertices first and then index them in a
 * fixed winding. icosphere() refines an icosahedron by splitting each triangle into four, sharing
 * edge midpoints through a map so the shell stays closed. The transforms take a mesh by value and
 * return the changed copy, so they chain, as hollowed() does with combined() and reversed().
 * welded() merges bit-identical vertices by rewriting triangle indices, without removing the
 * vertices that become unused.
 */
#include "test_meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace ZedirOruveved::TestMeshes {

PrintMesh tetrahedron()
{
    // Each triangle runs counter-clockwise seen from outside. For example, {0, 2, 1} has edges
    // (0,1,0) and (1,0,0) from vertex 0, whose cross product (0,0,-1) points down, out of the
    // solid.
    return PrintMesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}};
}

PrintMesh box(Point minimum, Point maximum)
{
    const double x0 = minimum.x, y0 = minimum.y, z0 = minimum.z;
    const double x1 = maximum.x, y1 = maximum.y, z1 = maximum.z;
    PrintMesh mesh;
    // Vertices 0–3 are the ring at z0 and 4–7 the ring at z1, each in the order (x0,y0), (x1,y0),
    // (x1,y1), (x0,y1). The face list indexes them in that order.
    mesh.vertices = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                     {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    mesh.triangles = {{0, 2, 1}, {0, 3, 2},  // bottom, seen from below
                      {4, 5, 6}, {4, 6, 7},  // top
                      {0, 1, 5}, {0, 5, 4},  // front (y = y0)
                      {1, 2, 6}, {1, 6, 5},  // right (x = x1)
                      {2, 3, 7}, {2, 7, 6},  // back (y = y1)
                      {3, 0, 4}, {3, 4, 7}}; // left (x = x0)
    return mesh;
}

PrintMesh dentedBox(Point minimum, Point maximum, double tipDepth)
{
    const double x0 = minimum.x, y0 = minimum.y, z0 = minimum.z;
    const double x1 = maximum.x, y1 = maximum.y, z1 = maximum.z;
    // (xc, yc) is the centre of the top and bottom faces; it is shared by the fans' hub vertices 8
    // and 9.
    const double xc = (x0 + x1) / 2, yc = (y0 + y1) / 2;
    PrintMesh mesh;
    mesh.vertices = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z1},
                     {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {xc, yc, z0}, {xc, yc, z0 - tipDepth}};
    mesh.triangles = {{8, 1, 0}, {8, 2, 1}, {8, 3, 2}, {8, 0, 3}, // bottom fan, seen from below
                      {9, 4, 5}, {9, 5, 6}, {9, 6, 7}, {9, 7, 4}, // top fan, its centre pushed through
                      {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    return mesh;
}

PrintMesh unitCube()
{
    return box({0, 0, 0}, {1, 1, 1});
}

PrintMesh icosphere(int level, double radius, Point centre)
{
    // t is the golden ratio. The twelve points (±1, ±t, 0) and their cyclic shifts are the
    // icosahedron's corners, which are normalised onto the unit sphere below.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<Point> unit = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    auto normalise = [](Point p) {
        const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return Point{p.x / length, p.y / length, p.z / length};
    };
    for (Point& p : unit)
        p = normalise(p);
    std::vector<Triangle> triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int step = 0; step < level; ++step) {
        // A fresh map is used at each level. Keys are unordered edges, so the two triangles
        // sharing an edge get one midpoint vertex and no cracks open.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
        auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
            // Ordered as (min, max) so that edge (5, 2) and edge (2, 5) find the same entry.
            const std::pair key{std::min(a, b), std::max(a, b)};
            const auto found = midpoints.find(key);
            if (found != midpoints.end())
                return found->second;
            const Point& p = unit[a];
            const Point& q = unit[b];
            // The midpoint is pushed back onto the unit sphere before it is stored, so each level
            // stays round rather than flat-faced.
            unit.push_back(normalise({(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2}));
            const auto index = static_cast<std::uint32_t>(unit.size() - 1);
            midpoints.emplace(key, index);
            return index;
        };
        std::vector<Triangle> finer;
        // Each triangle becomes four: one at each corner plus the middle one, all keeping the
        // parent's winding. Level 2 gives 20·4·4 = 320 triangles.
        finer.reserve(triangles.size() * 4);
        for (const Triangle& tri : triangles) {
            const std::uint32_t ab = midpoint(tri[0], tri[1]);
            const std::uint32_t bc = midpoint(tri[1], tri[2]);
            const std::uint32_t ca = midpoint(tri[2], tri[0]);
            finer.push_back({tri[0], ab, ca});
            finer.push_back({tri[1], bc, ab});
            finer.push_back({tri[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        triangles = std::move(finer);
    }
    PrintMesh mesh;
    mesh.vertices.reserve(unit.size());
    // Radius and centre are applied only at the end, so all subdivision works on the unit sphere.
    for (const Point& p : unit)
        mesh.vertices.push_back({centre.x + radius * p.x, centre.y + radius * p.y, centre.z + radius * p.z});
    mesh.triangles = std::move(triangles);
    return mesh;
}

PrintMesh uvSphere(int stacks, int slices, double radius)
{
    PrintMesh mesh;
    // stacks counts latitude bands. Rings 1 to stacks-1 each hold slices vertices between the two
    // poles, e.g. stacks 4 and slices 8 give 1 + 3·8 + 1 = 26 vertices.
    const auto rings = static_cast<std::uint32_t>(stacks);
    const auto meridians = static_cast<std::uint32_t>(slices);
    mesh.vertices.push_back({0, 0, radius});
    for (std::uint32_t i = 1; i < rings; ++i) {
        const double polar = std::numbers::pi * i / rings;
        for (std::uint32_t j = 0; j < meridians; ++j) {
            const double azimuth = 2.0 * std::numbers::pi * j / meridians;
            mesh.vertices.push_back({radius * std::sin(polar) * std::cos(azimuth),
                                     radius * std::sin(polar) * std::sin(azimuth), radius * std::cos(polar)});
        }
    }
    mesh.vertices.push_back({0, 0, -radius});
    const std::uint32_t north = 0;
    const auto south = static_cast<std::uint32_t>(mesh.vertices.size() - 1);
    // Index of meridian j on ring i. Ring 1 starts right after the north pole at index 1, and j %
    // meridians wraps meridian slices back to 0.
    auto ring = [meridians](std::uint32_t i, std::uint32_t j) { return 1 + (i - 1) * meridians + j % meridians; };
    for (std::uint32_t j = 0; j < meridians; ++j) {
        // Per meridian there is one north-cap triangle, two per quad in each of stacks-2 bands,
        // and one south-cap triangle. Stacks 4 and slices 8 give 8·(1 + 4 + 1) = 48 triangles.
        mesh.triangles.push_back({north, ring(1, j), ring(1, j + 1)});
        for (std::uint32_t i = 1; i + 1 < rings; ++i) {
            mesh.triangles.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
            mesh.triangles.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
        }
        mesh.triangles.push_back({ring(rings - 1, j), south, ring(rings - 1, j + 1)});
    }
    return mesh;
}

PrintMesh cylinder(int segments, double radius, double zMinimum, double zMaximum, Point axis)
{
    PrintMesh mesh;
    const auto n = static_cast<std::uint32_t>(segments);
    // Vertices alternate: 2i at zMinimum and 2i + 1 at zMaximum, both at angle 2πi/n. A side's
    // four corners are therefore found by doubling i.
    for (std::uint32_t i = 0; i < n; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / n;
        const double x = axis.x + radius * std::cos(angle);
        const double y = axis.y + radius * std::sin(angle);
        mesh.vertices.push_back({x, y, zMinimum});
        mesh.vertices.push_back({x, y, zMaximum});
    }
    // The two cap centres follow all 2n rim vertices.
    const std::uint32_t bottomCentre = 2 * n;
    const std::uint32_t topCentre = 2 * n + 1;
    mesh.vertices.push_back({axis.x, axis.y, zMinimum});
    mesh.vertices.push_back({axis.x, axis.y, zMaximum});
    for (std::uint32_t i = 0; i < n; ++i) {
        // j wraps to 0 after the last segment, closing the side wall and both fans.
        const std::uint32_t j = (i + 1) % n;
        const std::uint32_t b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * j, t1 = 2 * j + 1;
        mesh.triangles.push_back({b0, b1, t1});
        mesh.triangles.push_back({b0, t1, t0});
        // Listing b1 before b0 turns the bottom fan downward, e.g. from the centre (1,0) × (cos a,
        // sin a) gives a z of -sin a. The top fan lists t0 before t1 and faces up. The whole
        // cylinder has 4n triangles.
        mesh.triangles.push_back({bottomCentre, b1, b0});
        mesh.triangles.push_back({topCentre, t0, t1});
    }
    return mesh;
}

PrintMesh openBox()
{
    PrintMesh mesh = unitCube();
    // Triangles 2 and 3 are the top face in box()'s order; removing them leaves ten triangles.
    mesh.triangles.erase(mesh.triangles.begin() + 2, mesh.triangles.begin() + 4); // the top face
    return mesh;
}

PrintMesh reversed(PrintMesh mesh)
{
    // Swapping two corners flips each triangle's orientation and so the sign of the signed volume.
    for (Triangle& triangle : mesh.triangles)
        std::swap(triangle[1], triangle[2]);
    return mesh;
}

PrintMesh translated(PrintMesh mesh, Point offset)
{
    for (Point& p : mesh.vertices) {
        p.x += offset.x;
        p.y += offset.y;
        p.z += offset.z;
    }
    return mesh;
}

PrintMesh scaled(PrintMesh mesh, double factor)
{
    for (Point& p : mesh.vertices) {
        p.x *= factor;
        p.y *= factor;
        p.z *= factor;
    }
    return mesh;
}

PrintMesh floatRounded(PrintMesh mesh)
{
    // Through a volatile float: GCC 12.2's SLP vectoriser (on at -O2) compiles the three
    // in-place conversions of a point into a loop that rounds z alone.
    auto rounded = [](double value) {
        // Narrowing to float rounds to the nearest float, e.g. 0.1 becomes
        // 0.100000001490116119384765625.
        const volatile float single = static_cast<float>(value);
        return static_cast<double>(single);
    };
    for (Point& p : mesh.vertices)
        p = {rounded(p.x), rounded(p.y), rounded(p.z)};
    return mesh;
}

PrintMesh combined(const PrintMesh& a, const PrintMesh& b)
{
    PrintMesh mesh = a;
    // b's indices shift by a's vertex count; with a as the 4-vertex tetrahedron, b's vertex 0
    // becomes 4.
    const auto base = static_cast<std::uint32_t>(a.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (const Triangle& t : b.triangles)
        mesh.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    return mesh;
}

PrintMesh hollowed(const PrintMesh& outer, const PrintMesh& inner)
{
    // The reversed inner shell faces into the cavity, so its volume counts negatively against the
    // outer one.
    return combined(outer, reversed(inner));
}

PrintMesh welded(PrintMesh mesh)
{
    // Points are keyed on their exact coordinates. try_emplace keeps the first index seen for a
    // point and returns it for every later duplicate, so 0.1 and 0.1000000001 stay separate.
    std::map<std::array<double, 3>, std::uint32_t> first;
    std::vector<std::uint32_t> target(mesh.vertices.size());
    for (std::uint32_t v = 0; v < mesh.vertices.size(); ++v) {
        const Point& p = mesh.vertices[v];
        target[v] = first.try_emplace({p.x, p.y, p.z}, v).first->second;
    }
    for (Triangle& triangle : mesh.triangles) {
        for (std::uint32_t& corner : triangle)
            corner = target[corner];
    }
    return mesh;
}

PrintMesh shiftedUnitCube()
{
    return translated(unitCube(), {0.5, 0.5, 0.5});
}

PrintMesh triangleRow(std::uint32_t count, double y)
{
    PrintMesh mesh;
    mesh.vertices.reserve(3 * static_cast<std::size_t>(count));
    mesh.triangles.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each triangle starts at x = 2i and is one unit wide, leaving a one-unit gap before the
        // next.
        const double x = 2.0 * i;
        mesh.vertices.insert(mesh.vertices.end(), {{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}});
        // Triangle i uses only its own vertices 3i, 3i + 1 and 3i + 2, so no two triangles share a
        // vertex or an edge.
        mesh.triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    return mesh;
}

} // namespace ZedirOruveved::TestMeshes
