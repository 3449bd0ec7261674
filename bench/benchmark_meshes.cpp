#include "benchmark_meshes.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace ZedirOruveved::BenchmarkMeshes {

namespace {

Point normalised(Point p)
{
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return {p.x / length, p.y / length, p.z / length};
}

// The unit geodesic sphere: points on the unit sphere and outward triangles.
PrintMesh unitGeodesicSphere(int frequency)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    PrintMesh mesh;
    mesh.vertices = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                     {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Point& p : mesh.vertices)
        p = normalised(p);
    const std::vector<Triangle> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    const int n = frequency;
    auto along = [&](const Point& a, const Point& b, const Point& c, int i, int j) {
        return normalised({a.x + (b.x - a.x) * i / n + (c.x - a.x) * j / n,
                           a.y + (b.y - a.y) * i / n + (c.y - a.y) * j / n,
                           a.z + (b.z - a.z) * i / n + (c.z - a.z) * j / n});
    };
    // The n - 1 inner points of each icosahedron edge, stored from its smaller corner.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edgeStart;
    auto edgePoint = [&](std::uint32_t a, std::uint32_t b, int k) -> std::uint32_t {
        const bool forward = a < b;
        const std::pair key{forward ? a : b, forward ? b : a};
        auto found = edgeStart.find(key);
        if (found == edgeStart.end()) {
            const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
            const Point p = mesh.vertices[key.first];
            const Point q = mesh.vertices[key.second];
            for (int step = 1; step < n; ++step)
                mesh.vertices.push_back(along(p, q, p, step, 0));
            found = edgeStart.emplace(key, first).first;
        }
        return found->second + static_cast<std::uint32_t>(forward ? k - 1 : n - k - 1);
    };
    for (const Triangle& face : faces) {
        const std::uint32_t a = face[0], b = face[1], c = face[2];
        std::vector<std::uint32_t> inner(static_cast<std::size_t>((n + 1) * (n + 1)), 0);
        auto id = [&](int i, int j) -> std::uint32_t {
            if (i == 0 && j == 0)
                return a;
            if (i == n)
                return b;
            if (j == n)
                return c;
            if (j == 0)
                return edgePoint(a, b, i);
            if (i == 0)
                return edgePoint(a, c, j);
            if (i + j == n)
                return edgePoint(b, c, j);
            std::uint32_t& slot = inner[static_cast<std::size_t>(i * (n + 1) + j)];
            if (slot == 0) {
                slot = static_cast<std::uint32_t>(mesh.vertices.size());
                mesh.vertices.push_back(along(mesh.vertices[a], mesh.vertices[b], mesh.vertices[c], i, j));
            }
            return slot;
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n - i; ++j) {
                mesh.triangles.push_back({id(i, j), id(i + 1, j), id(i, j + 1)});
                if (i + j < n - 1)
                    mesh.triangles.push_back({id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
            }
    }
    return mesh;
}

} // namespace

PrintMesh geodesicSphere(int frequency, double radius, Point centre)
{
    PrintMesh mesh = unitGeodesicSphere(frequency);
    for (Point& p : mesh.vertices)
        p = {centre.x + radius * p.x, centre.y + radius * p.y, centre.z + radius * p.z};
    return mesh;
}

PrintMesh bumpySphere(int frequency)
{
    PrintMesh mesh = unitGeodesicSphere(frequency);
    for (Point& p : mesh.vertices) {
        const double radius = 1.0 + 0.15 * std::sin(7 * p.x) * std::sin(7 * p.y) * std::sin(7 * p.z);
        p = {radius * p.x, radius * p.y, radius * p.z};
    }
    return mesh;
}

PrintMesh manySpheres(std::uint64_t triangles)
{
    const PrintMesh unit = unitGeodesicSphere(4);
    const std::uint64_t count = std::max<std::uint64_t>(1, triangles / unit.triangles.size());
    const auto side = static_cast<std::uint64_t>(std::ceil(std::cbrt(static_cast<double>(count))));
    PrintMesh mesh;
    mesh.vertices.reserve(count * unit.vertices.size());
    mesh.triangles.reserve(count * unit.triangles.size());
    for (std::uint64_t s = 0; s < count; ++s) {
        const Point centre{double(s % side), double(s / side % side), double(s / (side * side))};
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (const Point& p : unit.vertices)
            mesh.vertices.push_back({centre.x + 0.4 * p.x, centre.y + 0.4 * p.y, centre.z + 0.4 * p.z});
        for (const Triangle& t : unit.triangles)
            mesh.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    return mesh;
}

} // namespace ZedirOruveved::BenchmarkMeshes
