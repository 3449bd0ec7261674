// The cost of the multi-shell rule's nesting check on a hollowed model of 49,000
// triangles (a geodesic sphere of radius 2 with a cavity of radius 1, 24,500 triangles
// each) and on 50k triangles of many small separate spheres (156 shells), beside the
// analysis that every judgement needs anyway. describeShells is the whole check: shells,
// touching, nesting and CGAL's second opinion.
#include "geometry/analyze_source.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_structure.h"

#include "benchmark_meshes.h"

#include <benchmark/benchmark.h>

#include <utility>

using namespace ZedirOruveved;

namespace {

const PrintMesh& hollowedSphere()
{
    static const PrintMesh mesh = [] {
        PrintMesh outer = BenchmarkMeshes::geodesicSphere(35, 2.0);
        const PrintMesh inner = BenchmarkMeshes::geodesicSphere(35, 1.0);
        const auto base = static_cast<std::uint32_t>(outer.vertices.size());
        outer.vertices.insert(outer.vertices.end(), inner.vertices.begin(), inner.vertices.end());
        for (const Triangle& t : inner.triangles)
            outer.triangles.push_back({t[0] + base, t[2] + base, t[1] + base}); // wound inward
        return outer;
    }();
    return mesh;
}

const PrintMesh& manySpheres()
{
    static const PrintMesh mesh = BenchmarkMeshes::manySpheres(50000);
    return mesh;
}

const PrintMesh& meshFor(int shape)
{
    return shape == 0 ? hollowedSphere() : manySpheres();
}

void BM_ShellNesting(benchmark::State& state)
{
    const PrintMesh& mesh = meshFor(static_cast<int>(state.range(0)));
    const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
    for (auto _ : state) {
        ShellStructure structure = describeShells(mesh, analysis);
        benchmark::DoNotOptimize(structure);
        if (!structure.boundsVolume)
            state.SkipWithError("the generated solid does not bound a volume");
    }
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
    state.counters["shells"] = static_cast<double>(analysis.components);
    state.SetLabel(state.range(0) == 0 ? "hollowed sphere" : "many spheres");
}
BENCHMARK(BM_ShellNesting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The analysis of the same mesh, which the rule needs first: the yardstick.
void BM_ShellNestingBaselineAnalysis(benchmark::State& state)
{
    const PrintMesh& mesh = meshFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
        benchmark::DoNotOptimize(analysis);
    }
    state.SetLabel(state.range(0) == 0 ? "hollowed sphere" : "many spheres");
}
BENCHMARK(BM_ShellNestingBaselineAnalysis)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
