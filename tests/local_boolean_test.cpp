// The engine's local Boolean held to the whole-mesh corefinement, its reference: the
// same verdict on every operand pair, and the same fragments, or, where a cut face may
// be triangulated differently, the same vertices and the same volume of every fragment.
// The pairs are drawn at random from named families (spheres, boxes and grids on a
// coarse lattice, so faces are coplanar and solids touch along faces, edges and corners,
// cylinders, rotated solids, nested, disjoint and several-shell operands); the seed is
// fixed, so a failure repeats. MORVANE_COMPARISON_PAIRS raises the number of pairs.
// Where rounding left slivers in one triangulation and not the other, or cleaned them
// another way, the two results are the same exact surface rounded: they must agree on
// every vertex and on each fragment's volume up to what rounding and the clean-up may
// move (sliver_cleanup.h), and on whether any sliver is left for the result check.
#include "engine/exact_boolean.h"
#include "engine/sliver_cleanup.h"

#include "support/test_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;
using Engine::BooleanPath;
using Engine::BooleanPreset;
using Engine::BooleanStatus;

namespace {

Engine::OperandStorage operandOf(const PrintMesh& mesh)
{
    Engine::OperandStorage operand;
    for (const Point& p : mesh.vertices)
        operand.points.push_back({p.x, p.y, p.z});
    for (const Triangle& t : mesh.triangles)
        operand.triangles.push_back({t[0], t[1], t[2]});
    return operand;
}

// A box whose every face is a grid of n by n squares, two triangles each.
PrintMesh gridBox(Point low, Point high, int n)
{
    PrintMesh mesh;
    const double lo[3] = {low.x, low.y, low.z};
    const double hi[3] = {high.x, high.y, high.z};
    for (int axis = 0; axis < 3; ++axis)
        for (int end = 0; end < 2; ++end) {
            const int u = (axis + 1) % 3;
            const int w = (axis + 2) % 3;
            const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    double p[3];
                    p[axis] = end == 0 ? lo[axis] : hi[axis];
                    p[u] = lo[u] + (hi[u] - lo[u]) * i / n;
                    p[w] = lo[w] + (hi[w] - lo[w]) * j / n;
                    mesh.vertices.push_back({p[0], p[1], p[2]});
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const std::uint32_t q00 = base + i * (n + 1) + j;
                    const std::uint32_t q10 = q00 + (n + 1);
                    const std::uint32_t q01 = q00 + 1;
                    const std::uint32_t q11 = q10 + 1;
                    // (u, w, axis) is right-handed: counter-clockwise in (u, w) faces +axis.
                    if (end == 1)
                        mesh.triangles.insert(mesh.triangles.end(), {{q00, q10, q11}, {q00, q11, q01}});
                    else
                        mesh.triangles.insert(mesh.triangles.end(), {{q00, q11, q10}, {q00, q01, q11}});
                }
        }
    return welded(mesh);
}

// Coordinates turned x -> y -> z -> x: a rotation, so the winding stays outward.
PrintMesh turned(PrintMesh mesh)
{
    for (Point& p : mesh.vertices)
        p = {p.z, p.x, p.y};
    return mesh;
}

PrintMesh rotated(PrintMesh mesh, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (Point& p : mesh.vertices)
        p = {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
    return mesh;
}

class PairSource {
  public:
    explicit PairSource(unsigned seed) : random_(seed) {}

    // Lattice steps of a quarter: faces meet in planes, edges and corners.
    double lattice(int low, int high) { return 0.25 * std::uniform_int_distribution<int>(low, high)(random_); }
    double real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    PrintMesh latticeBox()
    {
        const Point low{lattice(0, 4), lattice(0, 4), lattice(0, 4)};
        return box(low, {low.x + lattice(1, 4), low.y + lattice(1, 4), low.z + lattice(1, 4)});
    }
    PrintMesh latticeGridBox()
    {
        const Point low{lattice(0, 4), lattice(0, 4), lattice(0, 4)};
        return gridBox(low, {low.x + lattice(2, 4), low.y + lattice(2, 4), low.z + lattice(2, 4)}, integer(1, 3));
    }
    PrintMesh sphere() { return icosphere(integer(1, 2), real(0.4, 1.2), {real(0, 1.5), real(0, 1.5), real(0, 1.5)}); }
    PrintMesh latticeCylinder()
    {
        PrintMesh c = cylinder(integer(3, 12) * 2, lattice(1, 3), lattice(-2, 2), lattice(3, 6),
                               {lattice(1, 5), lattice(1, 5), 0.0});
        for (int k = integer(0, 2); k > 0; --k)
            c = turned(c);
        return c;
    }

    struct Pair {
        std::string family;
        PrintMesh a;
        PrintMesh b;
    };

    Pair next()
    {
        switch (integer(0, 9)) {
        case 0:
            return {"spheres", sphere(), sphere()};
        case 1:
            return {"lattice boxes", latticeBox(), latticeBox()};
        case 2:
            return {"grid boxes", latticeGridBox(), integer(0, 1) ? latticeGridBox() : latticeBox()};
        case 3:
            return {"cylinder and box", latticeCylinder(), latticeBox()};
        case 4:
            return {"cylinders", latticeCylinder(), latticeCylinder()};
        case 5:
            return {"sphere and box", sphere(), latticeBox()};
        case 6: {
            // Nested, touching from inside, or one inside a cavity of the other.
            const PrintMesh outer = box({0, 0, 0}, {2, 2, 2});
            const PrintMesh inner = box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5});
            const PrintMesh operand = integer(0, 1) ? hollowed(outer, inner) : outer;
            return {"nested", operand, latticeBox()};
        }
        case 7: {
            // Two shells side by side against a box.
            const PrintMesh left = latticeBox();
            const PrintMesh right = translated(latticeBox(), {2.0, 0, 0});
            return {"two shells", combined(left, right), latticeBox()};
        }
        case 8:
            return {"rotated boxes", rotated(latticeBox(), real(0, 3.1)), latticeBox()};
        default: {
            const PrintMesh s = sphere();
            // The same sphere, or one moved by a lattice step: shared vertices and faces.
            return {"sphere and its copy", s, translated(s, {lattice(-1, 1), 0, lattice(-1, 1)})};
        }
        }
    }

  private:
    std::mt19937 random_;
};

bool sameFragments(const std::vector<Engine::Fragment>& l, const std::vector<Engine::Fragment>& r)
{
    if (l.size() != r.size())
        return false;
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i].coordinates != r[i].coordinates || l[i].triangles != r[i].triangles)
            return false;
    return true;
}

double signedVolume(const Engine::Fragment& fragment)
{
    long double sum = 0;
    const double* p = fragment.coordinates.data();
    for (std::size_t t = 0; t < fragment.triangleCount(); ++t) {
        const double* a = p + 3 * fragment.triangles[3 * t];
        const double* b = p + 3 * fragment.triangles[3 * t + 1];
        const double* c = p + 3 * fragment.triangles[3 * t + 2];
        sum += (long double)a[0] * ((long double)b[1] * c[2] - (long double)b[2] * c[1]) -
               (long double)a[1] * ((long double)b[0] * c[2] - (long double)b[2] * c[0]) +
               (long double)a[2] * ((long double)b[0] * c[1] - (long double)b[1] * c[0]);
    }
    return double(sum / 6);
}

// Same vertices (the curve included) and the same volume, fragment by fragment.
bool sameSurfaces(const std::vector<Engine::Fragment>& l, const std::vector<Engine::Fragment>& r)
{
    if (l.size() != r.size())
        return false;
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (l[i].coordinates != r[i].coordinates || l[i].triangleCount() != r[i].triangleCount())
            return false;
        const double vl = signedVolume(l[i]);
        const double vr = signedVolume(r[i]);
        if (std::abs(vl - vr) > 1e-12 * std::max(1.0, std::abs(vl)))
            return false;
    }
    return true;
}

double area(const Engine::Fragment& fragment)
{
    double sum = 0;
    const double* p = fragment.coordinates.data();
    for (std::size_t t = 0; t < fragment.triangleCount(); ++t) {
        const double* a = p + 3 * fragment.triangles[3 * t];
        const double* b = p + 3 * fragment.triangles[3 * t + 1];
        const double* c = p + 3 * fragment.triangles[3 * t + 2];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        sum += 0.5 * std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
    }
    return sum;
}

// The clean-up's reach (sliver_cleanup.h): roundingReachUnits units in the last place of
// the largest coordinate of either fragment. Rounding moves a vertex by less, the clean-up by no more.
double roundingReach(const Engine::Fragment& l, const Engine::Fragment& r)
{
    double largest = 0.0;
    for (const Engine::Fragment* fragment : {&l, &r})
        for (const double c : fragment->coordinates)
            largest = std::max(largest, std::abs(c));
    return Engine::roundingReachUnits * (std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest);
}

// Every vertex of `of` lies within `reach` (on each axis) of a vertex of `in`, whose
// coordinates are in canonical order (by x first).
bool verticesNear(const Engine::Fragment& of, const Engine::Fragment& in, double reach)
{
    const double* p = in.coordinates.data();
    for (std::size_t v = 0; v < of.vertexCount(); ++v) {
        const double* q = &of.coordinates[3 * v];
        std::size_t low = 0;
        std::size_t high = in.vertexCount();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            if (p[3 * middle] < q[0] - reach)
                low = middle + 1;
            else
                high = middle;
        }
        bool found = false;
        for (std::size_t w = low; w < in.vertexCount() && p[3 * w] <= q[0] + reach && !found; ++w)
            found = std::abs(p[3 * w + 1] - q[1]) <= reach && std::abs(p[3 * w + 2] - q[2]) <= reach;
        if (!found)
            return false;
    }
    return true;
}

// The same exact surface rounded and cleaned in two triangulations, fragment by fragment:
// the vertices (the intersection curve's among them) match up to the rounding reach, and
// the volumes differ by no more than moving every point of both surfaces by that reach
// could make them differ.
bool sameSurfacesUpToRounding(const std::vector<Engine::Fragment>& l, const std::vector<Engine::Fragment>& r)
{
    if (l.size() != r.size())
        return false;
    for (std::size_t i = 0; i < l.size(); ++i) {
        const double reach = roundingReach(l[i], r[i]);
        if (!verticesNear(l[i], r[i], reach) || !verticesNear(r[i], l[i], reach))
            return false;
        if (std::abs(signedVolume(l[i]) - signedVolume(r[i])) > reach * (area(l[i]) + area(r[i])))
            return false;
    }
    return true;
}

// Whether a sliver is left for the result check to refuse.
bool hasSliver(const std::vector<Engine::Fragment>& fragments)
{
    for (const Engine::Fragment& fragment : fragments)
        for (std::size_t t = 0; t < fragment.triangleCount(); ++t)
            if (Engine::isSliver(fragment, t))
                return true;
    return false;
}

std::string describe(const std::vector<Engine::Fragment>& fragments)
{
    std::string text = std::to_string(fragments.size()) + " fragments:";
    for (const Engine::Fragment& fragment : fragments)
        text += " (" + std::to_string(fragment.vertexCount()) + " vertices, " +
                std::to_string(fragment.triangleCount()) + " triangles, volume " +
                std::to_string(signedVolume(fragment)) + ")";
    return text;
}

void writeOff(const std::string& path, const std::vector<std::array<double, 3>>& points,
              const std::vector<std::array<std::uint32_t, 3>>& triangles)
{
    std::ofstream out(path);
    out.precision(17);
    out << "OFF\n" << points.size() << ' ' << triangles.size() << " 0\n";
    for (const auto& p : points)
        out << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    for (const auto& t : triangles)
        out << "3 " << t[0] << ' ' << t[1] << ' ' << t[2] << '\n';
}

void writeFragments(const std::string& path, const std::vector<Engine::Fragment>& fragments)
{
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (const Engine::Fragment& f : fragments) {
        const auto base = static_cast<std::uint32_t>(points.size());
        for (std::size_t v = 0; v < f.vertexCount(); ++v)
            points.push_back({f.coordinates[3 * v], f.coordinates[3 * v + 1], f.coordinates[3 * v + 2]});
        for (std::size_t t = 0; t < f.triangleCount(); ++t)
            triangles.push_back(
                {base + f.triangles[3 * t], base + f.triangles[3 * t + 1], base + f.triangles[3 * t + 2]});
    }
    writeOff(path, points, triangles);
}

// With MORVANE_COMPARISON_DUMP set to a folder, a differing pair's operands and both
// results are written there as OFF files.
void dump(int pair, const PrintMesh& a, const PrintMesh& b, const std::vector<Engine::Fragment>& local,
          const std::vector<Engine::Fragment>& whole)
{
    const char* folder = std::getenv("MORVANE_COMPARISON_DUMP");
    if (folder == nullptr)
        return;
    const std::string stem = std::string(folder) + "/pair" + std::to_string(pair) + "-";
    for (const auto& [name, mesh] : {std::pair{"a", &a}, std::pair{"b", &b}}) {
        std::vector<std::array<double, 3>> points;
        for (const Point& p : mesh->vertices)
            points.push_back({p.x, p.y, p.z});
        writeOff(stem + name + ".off", points, {mesh->triangles.begin(), mesh->triangles.end()});
    }
    writeFragments(stem + "local.off", local);
    writeFragments(stem + "whole.off", whole);
}

const char* presetName(BooleanPreset preset)
{
    return preset == BooleanPreset::Union        ? "union"
           : preset == BooleanPreset::Difference ? "difference"
                                                 : "intersection";
}

} // namespace

TEST(LocalBoolean, AgreesWithTheWholeMeshCorefinementOnRandomPairs)
{
    const char* requested = std::getenv("MORVANE_COMPARISON_PAIRS");
    const int pairs = requested != nullptr ? std::atoi(requested) : 400;
    PairSource source(20261214);
    int identical = 0;
    int retriangulated = 0;
    int refused = 0;
    int cleanedDifferently = 0;
    for (int i = 0; i < pairs; ++i) {
        const PairSource::Pair pair = source.next();
        const Engine::OperandStorage heldA = operandOf(pair.a);
        const Engine::OperandStorage heldB = operandOf(pair.b);
        const Engine::OperandMesh a = heldA.view();
        const Engine::OperandMesh b = heldB.view();
        for (const BooleanPreset preset :
             {BooleanPreset::Union, BooleanPreset::Difference, BooleanPreset::Intersection}) {
            SCOPED_TRACE("pair " + std::to_string(i) + " (" + pair.family + "), " + presetName(preset));
            std::vector<Engine::Fragment> local;
            std::vector<Engine::Fragment> whole;
            const BooleanStatus localStatus = Engine::computeBoolean(a, b, preset, local, BooleanPath::Local);
            const BooleanStatus wholeStatus = Engine::computeBoolean(a, b, preset, whole, BooleanPath::WholeMesh);
            if (localStatus != wholeStatus) {
                ADD_FAILURE() << "verdict " << int(localStatus) << " against the reference's " << int(wholeStatus);
                continue;
            }
            if (wholeStatus != BooleanStatus::Done) {
                ++refused;
                continue;
            }
            if (sameFragments(local, whole)) {
                ++identical;
                continue;
            }
            if (hasSliver(local) != hasSliver(whole)) {
                dump(i, pair.a, pair.b, local, whole);
                ADD_FAILURE() << "slivers left on one side only: " << describe(local) << " against the reference's "
                              << describe(whole);
                continue;
            }
            if (sameSurfaces(local, whole)) {
                ++retriangulated;
                continue;
            }
            if (!sameSurfacesUpToRounding(local, whole)) {
                dump(i, pair.a, pair.b, local, whole);
                ADD_FAILURE() << describe(local) << " against the reference's " << describe(whole);
                continue;
            }
            ++cleanedDifferently;
        }
    }
    std::cout << "[ compared ] " << identical << " identical, " << retriangulated << " triangulated differently, "
              << refused << " refused by both, " << cleanedDifferently << " cleaned of slivers differently\n";
}

// Each fragment is a closed surface of its own: indices below its vertex count, every
// directed edge once and its reverse once.
void expectClosedFragments(const std::vector<Engine::Fragment>& fragments)
{
    for (const Engine::Fragment& fragment : fragments) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
        for (std::size_t t = 0; t < fragment.triangleCount(); ++t)
            for (int corner = 0; corner < 3; ++corner) {
                const std::uint32_t from = fragment.triangles[3 * t + corner];
                const std::uint32_t to = fragment.triangles[3 * t + (corner + 1) % 3];
                ASSERT_LT(from, fragment.vertexCount());
                edges.emplace_back(from, to);
            }
        std::sort(edges.begin(), edges.end());
        EXPECT_EQ(std::adjacent_find(edges.begin(), edges.end()), edges.end());
        for (const auto& [from, to] : edges)
            EXPECT_TRUE(std::binary_search(edges.begin(), edges.end(), std::pair{to, from}));
    }
}

// A cylinder cut by a wider one crossing it at the end of the narrow one's cap cuts a
// small piece off that touches the rest at one vertex only: two fragments, each with its
// own copy of that vertex, on both paths.
TEST(LocalBoolean, FragmentsTouchingAtOneVertexEachHaveTheirOwnCopy)
{
    const PrintMesh narrow = turned(turned(cylinder(22, 0.25, 0.25, 1, {0.25, 0.75, 0})));
    const PrintMesh wide = turned(cylinder(20, 0.75, 0.25, 1, {1, 0.75, 0}));
    std::vector<Engine::Fragment> reference;
    for (const BooleanPath path : {BooleanPath::WholeMesh, BooleanPath::Local}) {
        SCOPED_TRACE(path == BooleanPath::Local ? "local" : "whole mesh");
        std::vector<Engine::Fragment> fragments;
        ASSERT_EQ(Engine::computeBoolean(operandOf(narrow).view(), operandOf(wide).view(), BooleanPreset::Difference,
                                         fragments, path),
                  BooleanStatus::Done);
        EXPECT_EQ(fragments.size(), 2u) << describe(fragments);
        expectClosedFragments(fragments);
        if (path == BooleanPath::WholeMesh)
            reference = fragments;
        else
            EXPECT_TRUE(sameSurfaces(fragments, reference))
                << describe(fragments) << " against " << describe(reference);
    }
}
