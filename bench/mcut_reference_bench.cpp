// The real MCUT library on every Boolean case (boolean_cases.h), in the same run as the
// engine's rows and bare CGAL's (engine_bench.cpp), and the 25k sphere pair's validated
// Boolean:
// - real_mcut/...: real MCUT's bare dispatch through its C API, the same calls and flags
//   as engine/... (the library from MORVANE_BENCH_MCUT_LIBRARY; skipped when unset);
// - validated/...: the whole validated Boolean in this process (both operands analysed,
//   the engine, the result checked), as the service runs it when not isolated;
// - isolated/...: the same through a worker process (the worker lies beside this program).
// Times are wall clock (the validated Boolean uses both cores).
#include "boolean/mesh_boolean_service.h"

#include "benchmark_meshes.h"
#include "boolean_cases.h"
#include "mcut_dispatch_run.h"
#include "real_mcut_library.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace ZedirOruveved;
using Engine::BooleanPreset;

namespace {

void realMcut(benchmark::State& state, const BenchmarkCases::BooleanCase& booleanCase)
{
    std::string whyNot;
    const BenchmarkDispatch::EntryPoints* api = RealMcut::entryPoints(whyNot);
    if (api == nullptr) {
        state.SkipWithError(("real MCUT skipped: " + whyNot).c_str());
        return;
    }
    const BenchmarkMeshes::MeshPair& pair = booleanCase.operands();
    const BenchmarkDispatch::FlatMesh a = BenchmarkDispatch::flatten(pair.a);
    const BenchmarkDispatch::FlatMesh b = BenchmarkDispatch::flatten(pair.b);
    const McFlags flags = BenchmarkDispatch::booleanFlags(BenchmarkCases::presetOf(booleanCase.operation));
    BenchmarkDispatch::DispatchOutput output;
    for (auto _ : state)
        benchmark::DoNotOptimize(output = RealMcut::runSilently(*api, a, b, flags));
    if (output.triangles == 0)
        state.SkipWithError("real MCUT produced no fragment");
    state.counters["result_triangles"] = double(output.triangles);
}

// Every case through the real MCUT; it takes tens of seconds on a million triangles, so
// those run once.
const bool registered = [] {
    for (const BenchmarkCases::BooleanCase& booleanCase : BenchmarkCases::booleanCases())
        benchmark::RegisterBenchmark((std::string("real_mcut/") + booleanCase.name).c_str(),
                                     [&booleanCase](benchmark::State& state) { realMcut(state, booleanCase); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(booleanCase.iterations >= 10 ? 3 : 1)
            ->UseRealTime();
    return true;
}();

MeshBooleanResult serviceBoolean(McutMeshBooleanService& service, const PrintMesh& a, const PrintMesh& b,
                                 BooleanPreset preset)
{
    switch (preset) {
    case BooleanPreset::Union:
        return service.unite(a, b);
    case BooleanPreset::Difference:
        return service.subtract(a, b);
    case BooleanPreset::Intersection:
        break;
    }
    return service.intersect(a, b);
}

void validatedBoolean(benchmark::State& state, BooleanPreset preset, bool isolated)
{
    const BenchmarkMeshes::MeshPair& pair = BenchmarkMeshes::sphereBooleanPair();
    McutServiceConfiguration configuration;
    // The worker lies beside the benchmark program, as it lies beside any application.
    configuration.workerProgram =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/MorvaneMeshBooleanWorker");
    configuration.deadlineMs = 60000;
    configuration.isolated = isolated;
    configuration.operandTriangleLimit =
        std::max<std::uint64_t>(defaultWorkerTriangleLimit, pair.a.triangles.size() + pair.b.triangles.size());
    McutMeshBooleanService service(configuration);
    std::size_t triangles = 0;
    for (auto _ : state) {
        MeshBooleanResult result = serviceBoolean(service, pair.a, pair.b, preset);
        if (result.error != MeshBooleanError::None) {
            state.SkipWithError(result.message.c_str());
            return;
        }
        triangles = result.mesh.triangles.size();
    }
    state.counters["result_triangles"] = double(triangles);
}

} // namespace

#define MORVANE_MCUT_REFERENCE_CASE(name, preset)                                                                      \
    BENCHMARK_CAPTURE(validatedBoolean, name, preset, false)                                                           \
        ->Name("validated/" #name)                                                                                     \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(10)                                                                                               \
        ->UseRealTime();                                                                                               \
    BENCHMARK_CAPTURE(validatedBoolean, name, preset, true)                                                            \
        ->Name("isolated/" #name)                                                                                      \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(10)                                                                                               \
        ->UseRealTime()

MORVANE_MCUT_REFERENCE_CASE(union_spheres_25k, BooleanPreset::Union);
MORVANE_MCUT_REFERENCE_CASE(difference_spheres_25k, BooleanPreset::Difference);
MORVANE_MCUT_REFERENCE_CASE(intersection_spheres_25k, BooleanPreset::Intersection);
