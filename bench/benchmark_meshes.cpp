/*
 * Builds the closed, outward-wound triangle meshes that the benchmarks feed to the analysis and
 * the Booleans, as PrintMesh vertex and index lists. The geodesic sphere subdivides an
 * icosahedron's faces on the unit sphere and shares each edge's new points through one lookup, so
 * neighbouring faces reuse them. geodesicSphere, bumpySphere and manySpheres then scale, bump or
 * copy that unit mesh. UV spheres, tori and grid boxes are built directly from their parameters,
 * and shuffledTriangles reorders any mesh's triangles. Each pair function keeps its operand pair
 * in a function-local static, built on the first call and returned by reference after that.
 */
#include "benchmark_meshes.h"

#include "support/test_meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace ZedirOruveved::BenchmarkMeshes {

namespace {

// Projects p onto the unit sphere by dividing each coordinate by its length; every subdivided
// point goes through it, so all geodesic vertices lie at radius 1 before any scaling.
Point normalised(Point p)
{
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return {p.x / length, p.y / length, p.z / length};
}

// The unit geodesic sphere: points on the unit sphere and outward triangles.
PrintMesh unitGeodesicSphere(int frequency)
{
    // The golden ratio: the points (±1, ±t, 0) and their cyclic permutations are the icosahedron's
    // twelve corners, normalised just below.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    PrintMesh mesh;
    mesh.vertices = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                     {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Point& p : mesh.vertices)
        p = normalised(p);
    // The icosahedron's 20 faces over those corners; the subdivision keeps each face's a, b, c
    // order in every small triangle it makes, so the whole sphere inherits this winding.
    const std::vector<Triangle> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    const int n = frequency;
    // The point a + (b − a)·i/n + (c − a)·j/n on the flat face, pushed out to the unit sphere; i
    // steps toward b and j steps toward c.
    auto along = [&](const Point& a, const Point& b, const Point& c, int i, int j) {
        return normalised({a.x + (b.x - a.x) * i / n + (c.x - a.x) * j / n,
                           a.y + (b.y - a.y) * i / n + (c.y - a.y) * j / n,
                           a.z + (b.z - a.z) * i / n + (c.z - a.z) * j / n});
    };
    // The n - 1 inner points of each icosahedron edge, stored from its smaller corner.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edgeStart;
    // Returns the index of the k-th of the n − 1 inner points on edge a–b, counted from a (1 ≤ k ≤
    // n − 1). The first face to touch an edge creates its points from the smaller corner outward,
    // and later faces find them in edgeStart, so the two faces on each edge share vertices and the
    // mesh stays closed.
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
        // Asking from the other corner reverses the count: with n = 4 and an edge stored from
        // vertex 2 toward 5, k = 1 asked from 5 is step 3 from 2, at offset 4 − 1 − 1 = 2.
        return found->second + static_cast<std::uint32_t>(forward ? k - 1 : n - k - 1);
    };
    for (const Triangle& face : faces) {
        const std::uint32_t a = face[0], b = face[1], c = face[2];
        // Indices of this face's interior points at (i, j), where 0 means not yet made; 0 can
        // serve as that mark because vertex 0 is a corner, and interior points are appended after
        // the twelve corners.
        std::vector<std::uint32_t> inner(static_cast<std::size_t>((n + 1) * (n + 1)), 0);
        // Maps grid position (i, j), with i + j ≤ n, to a vertex index. The checks run in this
        // order so that the three corners come first. The three edges come next and go through
        // edgePoint: j = 0 is a–b, i = 0 is a–c and i + j = n is b–c. Only strictly interior
        // points get a new vertex of their own.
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
            // On b–c, a + (b − a)(n − j)/n + (c − a)j/n equals b + (c − b)j/n, so the step counted
            // from b is j.
            if (i + j == n)
                return edgePoint(b, c, j);
            std::uint32_t& slot = inner[static_cast<std::size_t>(i * (n + 1) + j)];
            if (slot == 0) {
                slot = static_cast<std::uint32_t>(mesh.vertices.size());
                mesh.vertices.push_back(along(mesh.vertices[a], mesh.vertices[b], mesh.vertices[c], i, j));
            }
            return slot;
        };
        // Row i holds n − i upward triangles and n − i − 1 downward ones, n² per face: with n = 2,
        // three up and one down. Both kinds keep the a, b, c winding, and 20 faces give 20·n²
        // triangles.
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
        // The radius factor stays between 0.85 and 1.15, and each vertex moves only along its own
        // direction from the centre; the triangles are untouched, so the mesh keeps its
        // connectivity.
        const double radius = 1.0 + 0.15 * std::sin(7 * p.x) * std::sin(7 * p.y) * std::sin(7 * p.z);
        p = {radius * p.x, radius * p.y, radius * p.z};
    }
    return mesh;
}

PrintMesh manySpheres(std::uint64_t triangles)
{
    // Frequency 4 gives 320 triangles per small sphere. count is how many whole copies fit, at
    // least one, and side is the smallest cube edge that holds them: 50,000 triangles give 156
    // copies and side 6.
    const PrintMesh unit = unitGeodesicSphere(4);
    const std::uint64_t count = std::max<std::uint64_t>(1, triangles / unit.triangles.size());
    const auto side = static_cast<std::uint64_t>(std::ceil(std::cbrt(static_cast<double>(count))));
    PrintMesh mesh;
    mesh.vertices.reserve(count * unit.vertices.size());
    mesh.triangles.reserve(count * unit.triangles.size());
    for (std::uint64_t s = 0; s < count; ++s) {
        // Copy s sits at grid point (s mod side, s / side mod side, s / side²), one unit from its
        // neighbours, so at radius 0.4 neighbouring spheres keep a 0.2 gap. For s = 37 and side 6
        // that is (1, 0, 1).
        const Point centre{double(s % side), double(s / side % side), double(s / (side * side))};
        // Each copy's indices are shifted by base, the number of vertices already emitted, so no
        // two copies share a vertex.
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (const Point& p : unit.vertices)
            mesh.vertices.push_back({centre.x + 0.4 * p.x, centre.y + 0.4 * p.y, centre.z + 0.4 * p.z});
        for (const Triangle& t : unit.triangles)
            mesh.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    return mesh;
}

PrintMesh uvSphere(int segments, int rings, double radius, Point centre, bool bumpy)
{
    const double pi = std::acos(-1.0);
    PrintMesh mesh;
    auto add = [&](double x, double y, double z) {
        // The bump is computed from the unit direction before scaling, with the same formula as
        // bumpySphere's; at both poles x = y = 0, so the poles keep the plain radius.
        const double r = bumpy ? radius * (1.0 + 0.15 * std::sin(7 * x) * std::sin(7 * y) * std::sin(7 * z)) : radius;
        mesh.vertices.push_back({centre.x + r * x, centre.y + r * y, centre.z + r * z});
    };
    add(0, 0, 1); // the north pole, vertex 0
    for (int ring = 1; ring < rings; ++ring) {
        // Ring r lies at polar angle π·r/rings, so rings 1 to rings − 1 all sit strictly between
        // the poles.
        const double polar = pi * ring / rings;
        for (int segment = 0; segment < segments; ++segment) {
            const double azimuth = 2 * pi * segment / segments;
            add(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar));
        }
    }
    add(0, 0, -1); // the south pole, the last vertex
    const auto south = static_cast<std::uint32_t>(mesh.vertices.size() - 1);
    auto id = [&](int ring, int segment) {
        // The north pole is vertex 0, followed by rings of `segments` points each. The modulo
        // wraps segment = segments back to 0, which closes the seam. The fans read rings 1 and
        // rings − 1, so rings must be at least 2.
        return static_cast<std::uint32_t>(1 + (ring - 1) * segments + (segment % segments));
    };
    // Counter-clockwise seen from outside: azimuth grows counter-clockwise about z.
    for (int segment = 0; segment < segments; ++segment) {
        // Each meridian gets one north fan triangle, two for each band between consecutive rings
        // and one south fan triangle, 2·(rings − 1) in all; 1,000 segments and 26 rings give
        // 50,000 triangles.
        mesh.triangles.push_back({0, id(1, segment), id(1, segment + 1)});
        for (int ring = 1; ring + 1 < rings; ++ring) {
            mesh.triangles.push_back({id(ring, segment), id(ring + 1, segment), id(ring + 1, segment + 1)});
            mesh.triangles.push_back({id(ring, segment), id(ring + 1, segment + 1), id(ring, segment + 1)});
        }
        // The south fan lists its ring points in the opposite order to the north fan's, because
        // seen from outside below the sphere the azimuth turns the other way.
        mesh.triangles.push_back({south, id(rings - 1, segment + 1), id(rings - 1, segment)});
    }
    return mesh;
}

PrintMesh manyUvSpheres(std::uint64_t triangles)
{
    // 32 segments and 16 rings give 960 triangles and 482 vertices per copy. Placement and index
    // shifting follow manySpheres, so 50,000 triangles give 52 copies on a grid of side 4.
    const PrintMesh unit = uvSphere(32, 16, 0.4);
    const std::uint64_t count = std::max<std::uint64_t>(1, triangles / unit.triangles.size());
    const auto side = static_cast<std::uint64_t>(std::ceil(std::cbrt(static_cast<double>(count))));
    PrintMesh mesh;
    mesh.vertices.reserve(count * unit.vertices.size());
    mesh.triangles.reserve(count * unit.triangles.size());
    for (std::uint64_t s = 0; s < count; ++s) {
        const Point centre{double(s % side), double(s / side % side), double(s / (side * side))};
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (const Point& p : unit.vertices)
            mesh.vertices.push_back({centre.x + p.x, centre.y + p.y, centre.z + p.z});
        for (const Triangle& t : unit.triangles)
            mesh.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    return mesh;
}

PrintMesh shuffledTriangles(PrintMesh mesh, std::uint64_t seed)
{
    // A fixed seed gives a repeatable order with a given standard library; the standard does not
    // fix std::shuffle's algorithm, so the order may differ between libraries. The mesh is taken
    // by value, so the caller's mesh keeps its own order.
    std::mt19937_64 random(seed);
    std::shuffle(mesh.triangles.begin(), mesh.triangles.end(), random);
    return mesh;
}

PrintMesh torus(int around, int across, double ring, double tube, Point centre)
{
    const double pi = std::acos(-1.0);
    PrintMesh mesh;
    for (int i = 0; i < around; ++i) {
        const double u = 2 * pi * i / around;
        for (int j = 0; j < across; ++j) {
            const double v = 2 * pi * j / across;
            const double radius = ring + tube * std::cos(v);
            mesh.vertices.push_back(
                {centre.x + radius * std::cos(u), centre.y + radius * std::sin(u), centre.z + tube * std::sin(v)});
        }
    }
    // Vertex (i, j) is stored at i·across + j; the modulo wraps i + 1 and j + 1 back to 0, which
    // joins both seams so the torus is closed.
    auto id = [&](int i, int j) { return static_cast<std::uint32_t>((i % around) * across + (j % across)); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // Outward: u grows counter-clockwise about z, v around the tube outward first.
            mesh.triangles.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            mesh.triangles.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    return mesh;
}

PrintMesh torusAboutX(int around, int across, double ring, double tube, Point centre)
{
    // The torus is built at the origin and moved only after its axes are permuted, so centre lands
    // where given instead of being permuted along with the points.
    PrintMesh mesh = torus(around, across, ring, tube);
    // (x, y, z) -> (z, x, y) is a rotation, so the winding stays outward.
    for (Point& p : mesh.vertices)
        p = {centre.x + p.z, centre.y + p.x, centre.z + p.y};
    return mesh;
}

PrintMesh gridBox(Point minimum, Point maximum, int n)
{
    PrintMesh mesh;
    const double low[3] = {minimum.x, minimum.y, minimum.z};
    const double high[3] = {maximum.x, maximum.y, maximum.z};
    // Points are merged by their exact coordinates, so wherever two faces compute the same border
    // point they share one vertex and leave no seam.
    std::map<std::array<double, 3>, std::uint32_t> index;
    auto vertex = [&](const std::array<double, 3>& p) {
        const auto [found, added] = index.try_emplace(p, static_cast<std::uint32_t>(mesh.vertices.size()));
        if (added)
            mesh.vertices.push_back({p[0], p[1], p[2]});
        return found->second;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int end = 0; end < 2; ++end) {
            // u and w are the two axes in this face's plane. Each face is a grid of n² squares
            // with two triangles per square, so the box has 12·n² triangles: n = 40 gives 19,200.
            const int u = (axis + 1) % 3;
            const int w = (axis + 2) % 3;
            auto at = [&](int i, int j) {
                std::array<double, 3> p{};
                p[axis] = end == 0 ? low[axis] : high[axis];
                p[u] = low[u] + (high[u] - low[u]) * i / n;
                p[w] = low[w] + (high[w] - low[w]) * j / n;
                return vertex(p);
            };
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const std::uint32_t q00 = at(i, j), q10 = at(i + 1, j), q01 = at(i, j + 1), q11 = at(i + 1, j + 1);
                    // (u, w, axis) is right-handed: counter-clockwise in (u, w) faces +axis.
                    if (end == 1)
                        mesh.triangles.insert(mesh.triangles.end(), {{q00, q10, q11}, {q00, q11, q01}});
                    else
                        mesh.triangles.insert(mesh.triangles.end(), {{q00, q11, q10}, {q00, q01, q11}});
                }
        }
    return mesh;
}

const MeshPair& sphereBooleanPair()
{
    // Function-local statics are built once, with thread-safe initialisation, on the first call
    // and live until the program ends; frequency 35 gives 24,500 triangles per sphere.
    static const MeshPair pair{geodesicSphere(35, 1.0), geodesicSphere(35, 1.0, {0.7, 0.3, 0.2})};
    return pair;
}

const MeshPair& sphereWithCubeInItsSurface()
{
    static const MeshPair pair{TestMeshes::icosphere(8, 10.0), TestMeshes::box({9.5, -0.3, -0.2}, {10.5, 0.4, 0.3})};
    return pair;
}

const MeshPair& sphereWithCubeFarAway()
{
    // Copies the icosphere from the in-surface pair, so the first call here also builds that pair
    // and its box.
    static const MeshPair pair{sphereWithCubeInItsSurface().a, TestMeshes::box({29.5, -0.3, -0.2}, {30.5, 0.4, 0.3})};
    return pair;
}

const MeshPair& crossingTori()
{
    // 1,000 by 100 steps give 2·1000·100 = 200,000 triangles per torus.
    static const MeshPair pair{torus(1000, 100, 1.0, 0.3), torus(1000, 100, 1.0, 0.3, {0.15, 0.1, 0.05})};
    return pair;
}

const MeshPair& planeCut()
{
    static const MeshPair pair{bumpySphere(35), TestMeshes::box({-2, -2, -2}, {2, 2, 0.0123})};
    return pair;
}

const MeshPair& coplanarBoxes()
{
    static const MeshPair pair{gridBox({0, 0, 0}, {1, 1, 1}, 40), gridBox({0.5, 0.25, 0}, {1.5, 0.75, 1}, 30)};
    return pair;
}

} // namespace ZedirOruveved::BenchmarkMeshes
