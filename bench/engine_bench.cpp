// The bundled engine against CGAL's corefinement alone, on the same operands.
// engine/...: one whole Boolean through the C API (context, dispatch, every fragment's
// data, release), computed where the operands meet. whole_mesh/...: the engine's
// reference path on the same operands, both whole operands handed to CGAL's Boolean (no
// C API). corefinement/...: only CGAL's exact corefinement and Boolean, on exact meshes
// built beforehand.
// peak_MiB: the peak of heap memory held through operator new during one run above what
// was held before it (GMP's own allocations of exact numbers are not counted). On the
// engine rows, held_MiB is the memory of holding both operands and the result (three
// doubles a vertex, three 32-bit corners a triangle) and peak_over_held the job's peak
// (operands plus peak_MiB) over it. The 25k pair's validated, isolated and real-MCUT rows
// are in mcut_reference_bench.cpp.
#include "engine/exact_boolean.h"

#include "benchmark_meshes.h"
#include "mcut_dispatch_run.h"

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

using BenchmarkDispatch::FlatMesh;
using BenchmarkDispatch::flatten;
using Engine::BooleanPreset;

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

std::size_t corefinementBoolean(const ExactMesh& a, const ExactMesh& b, BooleanPreset preset, benchmark::State* state)
{
    if (state != nullptr)
        state->PauseTiming();
    ExactMesh source = a;
    ExactMesh cut = b;
    if (state != nullptr)
        state->ResumeTiming();
    namespace PMP = CGAL::Polygon_mesh_processing;
    switch (preset) {
    case BooleanPreset::Union:
        PMP::corefine_and_compute_union(source, cut, source);
        break;
    case BooleanPreset::Difference:
        PMP::corefine_and_compute_difference(source, cut, source);
        break;
    case BooleanPreset::Intersection:
        PMP::corefine_and_compute_intersection(source, cut, source);
        break;
    }
    return source.number_of_faces();
}

// The peak heap growth while `work` runs once.
double peakMiB(const std::function<void()>& work)
{
    const std::size_t mark = HeapCounter::resetPeak();
    work();
    return double(HeapCounter::peakBytes() - mark) / (1024.0 * 1024.0);
}

Engine::OperandStorage operandOf(const PrintMesh& mesh)
{
    Engine::OperandStorage operand;
    operand.points.reserve(mesh.vertices.size());
    for (const Point& p : mesh.vertices)
        operand.points.push_back({p.x, p.y, p.z});
    operand.triangles.assign(mesh.triangles.begin(), mesh.triangles.end());
    return operand;
}

std::size_t wholeMeshBoolean(const Engine::OperandMesh& a, const Engine::OperandMesh& b, BooleanPreset preset)
{
    std::vector<Engine::Fragment> fragments;
    Engine::computeBoolean(a, b, preset, fragments, Engine::BooleanPath::WholeMesh);
    std::size_t triangles = 0;
    for (const Engine::Fragment& fragment : fragments)
        triangles += fragment.triangleCount();
    return triangles;
}

// The operand pairs are the Boolean tables' own (benchmark_meshes.h).
using Operands = BenchmarkMeshes::MeshPair;
using BenchmarkMeshes::coplanarBoxes;
using BenchmarkMeshes::crossingTori;
using BenchmarkMeshes::planeCut;
using BenchmarkMeshes::sphereWithCubeFarAway;
using BenchmarkMeshes::sphereWithCubeInItsSurface;

const Operands& spheres()
{
    return BenchmarkMeshes::sphereBooleanPair();
}

// The bytes of holding a mesh of that many vertices and triangles: three doubles per
// vertex and three 32-bit corners per triangle.
double meshBytes(std::size_t vertices, std::size_t triangles)
{
    return double(vertices) * 3 * sizeof(double) + double(triangles) * 3 * sizeof(std::uint32_t);
}

void engine(benchmark::State& state, const Operands& (*operands)(), BooleanPreset preset)
{
    const FlatMesh a = flatten(operands().a);
    const FlatMesh b = flatten(operands().b);
    const McFlags flags = BenchmarkDispatch::booleanFlags(preset);
    const auto& api = BenchmarkDispatch::bundledEngine();
    BenchmarkDispatch::DispatchOutput output;
    const double peak = peakMiB([&] { output = BenchmarkDispatch::runBoolean(api, a, b, flags); });
    for (auto _ : state)
        benchmark::DoNotOptimize(output = BenchmarkDispatch::runBoolean(api, a, b, flags));
    state.counters["result_triangles"] = double(output.triangles);
    // The job's peak (the operands held by the caller plus the engine's peak above them)
    // over the bytes of holding both operands and the result.
    const double operandBytes = meshBytes(operands().a.vertices.size(), operands().a.triangles.size()) +
                                meshBytes(operands().b.vertices.size(), operands().b.triangles.size());
    const double heldMiB = (operandBytes + meshBytes(output.vertices, output.triangles)) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak;
    state.counters["held_MiB"] = heldMiB;
    state.counters["peak_over_held"] = (operandBytes / (1024.0 * 1024.0) + peak) / heldMiB;
}

void wholeMesh(benchmark::State& state, const Operands& (*operands)(), BooleanPreset preset)
{
    const Engine::OperandStorage heldA = operandOf(operands().a);
    const Engine::OperandStorage heldB = operandOf(operands().b);
    const Engine::OperandMesh a = heldA.view();
    const Engine::OperandMesh b = heldB.view();
    state.counters["peak_MiB"] = peakMiB([&] { benchmark::DoNotOptimize(wholeMeshBoolean(a, b, preset)); });
    std::size_t triangles = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(triangles = wholeMeshBoolean(a, b, preset));
    state.counters["result_triangles"] = double(triangles);
}

void corefinement(benchmark::State& state, const Operands& (*operands)(), BooleanPreset preset)
{
    const ExactMesh a = exactMesh(operands().a);
    const ExactMesh b = exactMesh(operands().b);
    state.counters["peak_MiB"] = peakMiB([&] { benchmark::DoNotOptimize(corefinementBoolean(a, b, preset, nullptr)); });
    std::size_t triangles = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(triangles = corefinementBoolean(a, b, preset, &state));
    state.counters["result_triangles"] = double(triangles);
}

} // namespace

// Each case three ways, side by side: the engine, its whole-mesh reference, bare CGAL.
#define MORVANE_ENGINE_CASE(name, operands, preset, iterations)                                                        \
    BENCHMARK_CAPTURE(engine, name, operands, preset)->Unit(benchmark::kMillisecond)->Iterations(iterations);          \
    BENCHMARK_CAPTURE(wholeMesh, name, operands, preset)->Unit(benchmark::kMillisecond)->Iterations(iterations);       \
    BENCHMARK_CAPTURE(corefinement, name, operands, preset)->Unit(benchmark::kMillisecond)->Iterations(iterations)

MORVANE_ENGINE_CASE(union_spheres_25k, spheres, BooleanPreset::Union, 10);
MORVANE_ENGINE_CASE(difference_spheres_25k, spheres, BooleanPreset::Difference, 10);
MORVANE_ENGINE_CASE(intersection_spheres_25k, spheres, BooleanPreset::Intersection, 10);
MORVANE_ENGINE_CASE(difference_sphere_1m_cube, sphereWithCubeInItsSurface, BooleanPreset::Difference, 3);
MORVANE_ENGINE_CASE(union_sphere_1m_cube, sphereWithCubeInItsSurface, BooleanPreset::Union, 3);
MORVANE_ENGINE_CASE(union_sphere_1m_far_cube, sphereWithCubeFarAway, BooleanPreset::Union, 3);
MORVANE_ENGINE_CASE(union_tori_200k, crossingTori, BooleanPreset::Union, 2);
MORVANE_ENGINE_CASE(difference_plane_cut, planeCut, BooleanPreset::Difference, 10);
MORVANE_ENGINE_CASE(union_coplanar_boxes, coplanarBoxes, BooleanPreset::Union, 10);
