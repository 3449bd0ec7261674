// The cost of the multi-shell rule's nesting check on a hollowed model of 49,000
// triangles (a geodesic sphere of radius 2 with a cavity of radius 1, 24,500 triangles
// each), the same hollowed model at 1M triangles, and on 50k triangles of many small
// separate spheres (156 shells), beside the analysis that every judgement needs anyway
// and beside the first way of deciding it (CGAL surface meshes per shell and over the
// whole mesh, kept as the tests' reference). describeShells is the whole check: shells,
// touching, nesting and the exact second judgement of the windings.
#include "geometry/analyze_source.h"
#include "shells/multi_shell_validation.h"
#include "shells/shell_structure.h"

#include "benchmark_meshes.h"
#include "reference_shell_structure.h"

#include <benchmark/benchmark.h>

#include <utility>

using namespace ZedirOruveved;

namespace {

PrintMesh hollowed(int frequency)
{
    PrintMesh outer = BenchmarkMeshes::geodesicSphere(frequency, 2.0);
    const PrintMesh inner = BenchmarkMeshes::geodesicSphere(frequency, 1.0);
    const auto base = static_cast<std::uint32_t>(outer.vertices.size());
    outer.vertices.insert(outer.vertices.end(), inner.vertices.begin(), inner.vertices.end());
    for (const Triangle& t : inner.triangles)
        outer.triangles.push_back({t[0] + base, t[2] + base, t[1] + base}); // wound inward
    return outer;
}

const PrintMesh& hollowedSphere()
{
    static const PrintMesh mesh = hollowed(35);
    return mesh;
}

// Two shells of 500k triangles each.
const PrintMesh& largeHollowedSphere()
{
    static const PrintMesh mesh = hollowed(158);
    return mesh;
}

const PrintMesh& manySpheres()
{
    static const PrintMesh mesh = BenchmarkMeshes::manySpheres(50000);
    return mesh;
}

const PrintMesh& meshFor(int shape)
{
    return shape == 0 ? hollowedSphere() : shape == 1 ? manySpheres() : largeHollowedSphere();
}

const char* labelFor(int shape)
{
    return shape == 0 ? "hollowed sphere" : shape == 1 ? "many spheres" : "hollowed sphere, 1M";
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
    state.SetLabel(labelFor(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ShellNesting)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first way, with CGAL structures over each shell and the whole mesh.
void BM_ShellNestingReference(benchmark::State& state)
{
    const PrintMesh& mesh = meshFor(static_cast<int>(state.range(0)));
    const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
    for (auto _ : state) {
        ShellStructure structure = TestReference::referenceShells(mesh, analysis);
        benchmark::DoNotOptimize(structure);
    }
    state.SetLabel(labelFor(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ShellNestingReference)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The analysis of the same mesh, which the rule needs first: the yardstick.
void BM_ShellNestingBaselineAnalysis(benchmark::State& state)
{
    const PrintMesh& mesh = meshFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
        benchmark::DoNotOptimize(analysis);
    }
    state.SetLabel(labelFor(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ShellNestingBaselineAnalysis)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
