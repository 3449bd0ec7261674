// The analysis on generated closed meshes of about 50k, 250k and 1M triangles (a geodesic
// sphere, a bumpy sphere, many small spheres), in both candidate modes, next to CGAL's
// equivalent checks and to a plain sort of the mesh's 3·T edge keys; and on the same
// three kinds made as exporters make them, UV spheres whose poles are fans of 1,000
// triangles (of 32 for the many small ones), in their own triangle order and shuffled.
// Counters: triangles per second, exact tests per triangle, peak working bytes per
// triangle (heap held above the mark taken before the call). The CGAL rows also carry
// the two goals' ratios measured in the same row, ours and the sort's the best of three
// runs: CGAL's time over ours with the index on the wall clock (cgal/ours) and in
// processor time (cgal/ours cpu, which counts both of our threads), and ours over the
// edge-key sort on either clock (ours/sort, ours/sort cpu). From 20,000 triangles our analysis runs
// on two threads; CGAL's checks and the sort run on one.
#include "geometry/analyze_source.h"

#include "benchmark_meshes.h"
#include "cgal_mesh_checks.h"
#include "heap_counter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZedirOruveved;

namespace {

enum class Shape {
    Sphere,
    Bumpy,
    ManySpheres,
    UvSphere,
    UvBumpy,
    ManyUvSpheres,
    UvSphereShuffled,
    UvBumpyShuffled,
    ManyUvSpheresShuffled
};

// Meridians of the large UV spheres: each pole is a fan of this many triangles.
constexpr int uvSegments = 1000;

// Frequencies of the geodesic spheres: 20·f² triangles, about 50k, 250k and 1M.
int frequencyFor(int size)
{
    return size == 0 ? 50 : size == 1 ? 112 : 224;
}

const PrintMesh& meshFor(Shape shape, int size)
{
    static std::map<std::pair<Shape, int>, std::unique_ptr<PrintMesh>> cache;
    std::unique_ptr<PrintMesh>& slot = cache[{shape, size}];
    if (!slot) {
        const int frequency = frequencyFor(size);
        switch (shape) {
        case Shape::Sphere:
            slot = std::make_unique<PrintMesh>(BenchmarkMeshes::geodesicSphere(frequency));
            break;
        case Shape::Bumpy:
            slot = std::make_unique<PrintMesh>(BenchmarkMeshes::bumpySphere(frequency));
            break;
        case Shape::ManySpheres:
            slot = std::make_unique<PrintMesh>(BenchmarkMeshes::manySpheres(20ull * frequency * frequency));
            break;
        case Shape::UvSphere:
        case Shape::UvBumpy:
            // As many rings as give the geodesic sphere's triangle count.
            slot = std::make_unique<PrintMesh>(BenchmarkMeshes::uvSphere(
                uvSegments, 1 + 10 * frequency * frequency / uvSegments, 1.0, {}, shape == Shape::UvBumpy));
            break;
        case Shape::ManyUvSpheres:
            slot = std::make_unique<PrintMesh>(BenchmarkMeshes::manyUvSpheres(20ull * frequency * frequency));
            break;
        case Shape::UvSphereShuffled:
            slot = std::make_unique<PrintMesh>(BenchmarkMeshes::shuffledTriangles(meshFor(Shape::UvSphere, size), 1));
            break;
        case Shape::UvBumpyShuffled:
            slot = std::make_unique<PrintMesh>(BenchmarkMeshes::shuffledTriangles(meshFor(Shape::UvBumpy, size), 2));
            break;
        case Shape::ManyUvSpheresShuffled:
            slot =
                std::make_unique<PrintMesh>(BenchmarkMeshes::shuffledTriangles(meshFor(Shape::ManyUvSpheres, size), 3));
            break;
        }
    }
    return *slot;
}

MeshAnalysisOptions optionsFor(bool sweep)
{
    MeshAnalysisOptions options;
    options.disableBoxIndex = sweep;
    return options;
}

// A run's wall time and the processor time of the whole process (both threads of ours).
struct Seconds {
    double wall = 1e30;
    double processor = 1e30;
};

Seconds secondsOf(const auto& work)
{
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t processorStart = std::clock();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC};
}

// The best of three runs, on either clock.
Seconds bestOfThree(const auto& work)
{
    Seconds best;
    for (int run = 0; run < 3; ++run) {
        const Seconds seconds = secondsOf(work);
        best = {std::min(best.wall, seconds.wall), std::min(best.processor, seconds.processor)};
    }
    return best;
}

// The mesh's 3·T edge keys (smaller vertex << 32 | larger vertex), unsorted.
std::vector<std::uint64_t> edgeKeysOf(const PrintMesh& mesh)
{
    std::vector<std::uint64_t> keys;
    keys.reserve(3 * mesh.triangles.size());
    for (const Triangle& t : mesh.triangles)
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t a = t[k], b = t[(k + 1) % 3];
            keys.push_back(a < b ? a << 32 | b : b << 32 | a);
        }
    return keys;
}

void analysis(benchmark::State& state, Shape shape, bool sweep)
{
    const PrintMesh& mesh = meshFor(shape, static_cast<int>(state.range(0)));
    const MeshAnalysisOptions options = optionsFor(sweep);
    const auto triangles = static_cast<double>(mesh.triangles.size());
    std::size_t peak = 0;
    std::uint64_t tests = 0;
    for (auto _ : state) {
        const std::size_t mark = HeapCounter::resetPeak();
        MeshAnalysisResult result = analyzeSource(mesh, options);
        peak = std::max(peak, HeapCounter::peakBytes() - mark);
        tests = result.intersectionTests;
        if (result.selfIntersections != 0 || result.components == 0)
            state.SkipWithError("the generated mesh is not clean");
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = triangles;
    state.counters["tri/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tests/tri"] = static_cast<double>(tests) / triangles;
    state.counters["bytes/tri"] = static_cast<double>(peak) / triangles;
}

void cgalChecks(benchmark::State& state, Shape shape)
{
    const PrintMesh& mesh = meshFor(shape, static_cast<int>(state.range(0)));
    const auto triangles = static_cast<double>(mesh.triangles.size());
    // Our time and the edge-key sort's on the same mesh, for the ratios.
    const Seconds ours = bestOfThree([&] { benchmark::DoNotOptimize(analyzeSource(mesh, optionsFor(false))); });
    const std::vector<std::uint64_t> unsorted = edgeKeysOf(mesh);
    std::vector<std::uint64_t> keys;
    Seconds sort;
    for (int run = 0; run < 3; ++run) {
        keys = unsorted;
        const Seconds seconds = secondsOf([&] { std::sort(keys.begin(), keys.end()); });
        sort = {std::min(sort.wall, seconds.wall), std::min(sort.processor, seconds.processor)};
    }
    Seconds theirs{0, 0};
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t mark = HeapCounter::resetPeak();
        CgalMeshChecks::Findings findings;
        const Seconds seconds = secondsOf([&] { findings = CgalMeshChecks::check(mesh); });
        theirs = {theirs.wall + seconds.wall, theirs.processor + seconds.processor};
        peak = std::max(peak, HeapCounter::peakBytes() - mark);
        if (!findings.closed || !findings.outward || findings.selfIntersecting)
            state.SkipWithError("CGAL disagrees about the generated mesh");
        benchmark::DoNotOptimize(findings);
    }
    state.counters["triangles"] = triangles;
    state.counters["tri/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/tri"] = static_cast<double>(peak) / triangles;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["cgal/ours"] = theirs.wall / iterations / ours.wall;
    state.counters["cgal/ours cpu"] = theirs.processor / iterations / ours.processor;
    state.counters["ours/sort"] = ours.wall / sort.wall;
    state.counters["ours/sort cpu"] = ours.processor / sort.processor;
}

// The yardstick of the goal: sorting the 3·T edge keys of the mesh.
void edgeKeySort(benchmark::State& state, Shape shape)
{
    const PrintMesh& mesh = meshFor(shape, static_cast<int>(state.range(0)));
    const std::vector<std::uint64_t> unsorted = edgeKeysOf(mesh);
    std::vector<std::uint64_t> keys;
    for (auto _ : state) {
        state.PauseTiming();
        keys = unsorted;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["tri/s"] =
        benchmark::Counter(static_cast<double>(mesh.triangles.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("size")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();
}

} // namespace

BENCHMARK_CAPTURE(analysis, sphere_index, Shape::Sphere, false)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, sphere_sweep, Shape::Sphere, true)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, sphere, Shape::Sphere)->Apply(sizes);
BENCHMARK_CAPTURE(edgeKeySort, sphere, Shape::Sphere)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, bumpy_index, Shape::Bumpy, false)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, bumpy_sweep, Shape::Bumpy, true)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, bumpy, Shape::Bumpy)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, spheres_index, Shape::ManySpheres, false)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, spheres_sweep, Shape::ManySpheres, true)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, spheres, Shape::ManySpheres)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, uv_sphere_index, Shape::UvSphere, false)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, uv_sphere, Shape::UvSphere)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, uv_sphere_shuffled_index, Shape::UvSphereShuffled, false)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, uv_sphere_shuffled, Shape::UvSphereShuffled)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, uv_bumpy_index, Shape::UvBumpy, false)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, uv_bumpy, Shape::UvBumpy)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, uv_bumpy_shuffled_index, Shape::UvBumpyShuffled, false)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, uv_bumpy_shuffled, Shape::UvBumpyShuffled)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, uv_spheres_index, Shape::ManyUvSpheres, false)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, uv_spheres, Shape::ManyUvSpheres)->Apply(sizes);
BENCHMARK_CAPTURE(analysis, uv_spheres_shuffled_index, Shape::ManyUvSpheresShuffled, false)->Apply(sizes);
BENCHMARK_CAPTURE(cgalChecks, uv_spheres_shuffled, Shape::ManyUvSpheresShuffled)->Apply(sizes);
