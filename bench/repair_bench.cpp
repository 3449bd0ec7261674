// Repair of a float STL soup of about a million triangles with a few local faults (a
// geodesic sphere of frequency 224 with two holes and a flipped patch, every triangle
// with corners of its own, coordinates rounded to floats), beside the analysis of the
// same soup in the same run. The goal: the repair within five times the analysis.
// Processor time of the one thread; the counter repair/analysis gives the ratio.
#include "geometry/analyze_source.h"
#include "repair/mesh_repair.h"

#include "benchmark_meshes.h"
#include "support/test_meshes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace ZedirOruveved;

namespace {

// The faults: the faces around vertices 0 and 1 (two corners of the icosahedron, five
// faces each) are left out; the faces around vertex 2 are reversed. Then each triangle
// gets three corners of its own.
const PrintMesh& faultySoup()
{
    static std::unique_ptr<PrintMesh> soup;
    if (soup)
        return *soup;
    const PrintMesh sphere = TestMeshes::floatRounded(BenchmarkMeshes::geodesicSphere(224, 50.0));
    soup = std::make_unique<PrintMesh>();
    for (Triangle t : sphere.triangles) {
        const auto has = [&t](std::uint32_t v) { return std::find(t.begin(), t.end(), v) != t.end(); };
        if (has(0) || has(1))
            continue;
        if (has(2))
            std::swap(t[1], t[2]);
        const auto base = static_cast<std::uint32_t>(soup->vertices.size());
        for (std::uint32_t corner : t)
            soup->vertices.push_back(sphere.vertices[corner]);
        soup->triangles.push_back({base, base + 1, base + 2});
    }
    return *soup;
}

double secondsOf(const auto& work)
{
    const std::clock_t start = std::clock();
    work();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void soupAnalysis(benchmark::State& state)
{
    const PrintMesh& soup = faultySoup();
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzeSource(soup, MeshAnalysisOptions{}));
    state.counters["triangles"] = static_cast<double>(soup.triangles.size());
}

void soupRepair(benchmark::State& state)
{
    const PrintMesh& soup = faultySoup();
    // The analysis of the same soup, the best of two, for the ratio.
    double analysis = 1e30;
    for (int run = 0; run < 2; ++run)
        analysis = std::min(analysis,
                            secondsOf([&] { benchmark::DoNotOptimize(analyzeSource(soup, MeshAnalysisOptions{})); }));
    double repair = 0;
    for (auto _ : state) {
        RepairResult result;
        repair += secondsOf([&] { result = repairMesh(soup, RepairOptions{}); });
        if (result.error != RepairError::None)
            state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = static_cast<double>(soup.triangles.size());
    state.counters["repair/analysis"] = repair / static_cast<double>(state.iterations()) / analysis;
}

} // namespace

BENCHMARK(soupAnalysis)->Name("Repair/AnalysisOfFaultySoup1M")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(soupRepair)->Name("Repair/RepairOfFaultySoup1M")->Unit(benchmark::kMillisecond)->Iterations(2);
