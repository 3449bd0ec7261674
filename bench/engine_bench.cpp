// The bundled engine against CGAL's corefinement alone, on the same operands.
// Engine/...: one whole Boolean through the C API (context, dispatch, every fragment's
// data, release). Corefinement/...: only CGAL's exact corefinement and Boolean, on exact
// meshes built beforehand; the difference is the engine's own work (operand checks,
// conversion in and out, fragment split, sliver clean-up).
// peak_MiB: the peak of heap memory held through operator new during one run above what
// was held before it (GMP's own allocations of exact numbers are not counted).
#include "engine/mcut_api.h"

#include "heap_counter.h"

#include "support/test_meshes.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

using namespace ZedirOruveved;
using namespace ZedirOruveved::TestMeshes;

namespace {

constexpr McFlags unionFlags = MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE |
                               MC_DISPATCH_FILTER_FRAGMENT_SEALING_OUTSIDE | MC_DISPATCH_VERTEX_ARRAY_DOUBLE |
                               MC_DISPATCH_ENFORCE_GENERAL_POSITION;
constexpr McFlags differenceFlags = MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE |
                                    MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE | MC_DISPATCH_VERTEX_ARRAY_DOUBLE |
                                    MC_DISPATCH_ENFORCE_GENERAL_POSITION;

struct FlatMesh {
    std::vector<double> coordinates;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> sizes;
};

FlatMesh flatten(const PrintMesh& mesh)
{
    FlatMesh flat;
    for (const Point& p : mesh.vertices)
        flat.coordinates.insert(flat.coordinates.end(), {p.x, p.y, p.z});
    for (const Triangle& t : mesh.triangles)
        flat.indices.insert(flat.indices.end(), t.begin(), t.end());
    flat.sizes.assign(mesh.triangles.size(), 3);
    return flat;
}

// One Boolean as the adapter runs it; returns the number of result triangles.
std::size_t engineBoolean(const FlatMesh& a, const FlatMesh& b, McFlags flags)
{
    McContext context = nullptr;
    if (mcCreateContext(&context, 0) != MC_NO_ERROR)
        return 0;
    std::size_t triangles = 0;
    const auto count = [](const FlatMesh& m) { return static_cast<std::uint32_t>(m.sizes.size()); };
    if (mcDispatch(context, flags, a.coordinates.data(), a.indices.data(), a.sizes.data(),
                   static_cast<std::uint32_t>(a.coordinates.size() / 3), count(a), b.coordinates.data(),
                   b.indices.data(), b.sizes.data(), static_cast<std::uint32_t>(b.coordinates.size() / 3),
                   count(b)) == MC_NO_ERROR) {
        std::uint32_t fragments = 0;
        mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, 0, nullptr, &fragments);
        std::vector<McConnectedComponent> handles(fragments);
        if (fragments > 0)
            mcGetConnectedComponents(context, MC_CONNECTED_COMPONENT_TYPE_FRAGMENT, fragments, handles.data(), nullptr);
        for (McConnectedComponent handle : handles) {
            McSize bytes = 0;
            mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, 0, nullptr, &bytes);
            std::vector<double> coordinates(bytes / 8);
            mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_VERTEX_DOUBLE, bytes,
                                        coordinates.data(), nullptr);
            mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, 0, nullptr,
                                        &bytes);
            std::vector<std::uint32_t> indices(bytes / 4);
            mcGetConnectedComponentData(context, handle, MC_CONNECTED_COMPONENT_DATA_FACE_TRIANGULATION, bytes,
                                        indices.data(), nullptr);
            triangles += indices.size() / 3;
        }
    }
    mcReleaseContext(context);
    return triangles;
}

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using ExactMesh = CGAL::Surface_mesh<Kernel::Point_3>;

ExactMesh exactMesh(const PrintMesh& mesh)
{
    std::vector<Kernel::Point_3> points;
    for (const Point& p : mesh.vertices)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::array<std::uint32_t, 3>> triangles(mesh.triangles.begin(), mesh.triangles.end());
    ExactMesh result;
    CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(points, triangles, result);
    return result;
}

std::size_t corefinementBoolean(const ExactMesh& a, const ExactMesh& b, bool difference, benchmark::State* state)
{
    if (state != nullptr)
        state->PauseTiming();
    ExactMesh source = a;
    ExactMesh cut = b;
    if (state != nullptr)
        state->ResumeTiming();
    namespace PMP = CGAL::Polygon_mesh_processing;
    if (difference)
        PMP::corefine_and_compute_difference(source, cut, source);
    else
        PMP::corefine_and_compute_union(source, cut, source);
    return source.number_of_faces();
}

// The peak heap growth while `work` runs once.
double peakMiB(const std::function<void()>& work)
{
    const std::size_t mark = HeapCounter::resetPeak();
    work();
    return double(HeapCounter::peakBytes() - mark) / (1024.0 * 1024.0);
}

// Two overlapping icospheres of 20,480 triangles each, about the largest operands a
// worker accepts; and a 1,310,720-triangle icosphere with a small cube in its surface.
struct Operands {
    PrintMesh a;
    PrintMesh b;
};

const Operands& spheres()
{
    static const Operands operands{icosphere(5, 1.0), icosphere(5, 1.0, {0.7, 0.3, 0.2})};
    return operands;
}

const Operands& bigSphereSmallCube()
{
    static const Operands operands{icosphere(8, 10.0), box({9.5, -0.3, -0.2}, {10.5, 0.4, 0.3})};
    return operands;
}

void engine(benchmark::State& state, const Operands& (*operands)(), McFlags flags)
{
    const FlatMesh a = flatten(operands().a);
    const FlatMesh b = flatten(operands().b);
    state.counters["peak_MiB"] = peakMiB([&] { benchmark::DoNotOptimize(engineBoolean(a, b, flags)); });
    std::size_t triangles = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(triangles = engineBoolean(a, b, flags));
    state.counters["result_triangles"] = double(triangles);
}

void corefinement(benchmark::State& state, const Operands& (*operands)(), bool difference)
{
    const ExactMesh a = exactMesh(operands().a);
    const ExactMesh b = exactMesh(operands().b);
    state.counters["peak_MiB"] =
        peakMiB([&] { benchmark::DoNotOptimize(corefinementBoolean(a, b, difference, nullptr)); });
    std::size_t triangles = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(triangles = corefinementBoolean(a, b, difference, &state));
    state.counters["result_triangles"] = double(triangles);
}

} // namespace

BENCHMARK_CAPTURE(engine, union_spheres_20k, spheres, unionFlags)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(corefinement, union_spheres_20k, spheres, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(engine, difference_spheres_20k, spheres, differenceFlags)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(corefinement, difference_spheres_20k, spheres, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(engine, union_sphere_1m_cube, bigSphereSmallCube, unionFlags)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(corefinement, union_sphere_1m_cube, bigSphereSmallCube, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(engine, difference_sphere_1m_cube, bigSphereSmallCube, differenceFlags)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(corefinement, difference_sphere_1m_cube, bigSphereSmallCube, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
