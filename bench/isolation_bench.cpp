// What isolation costs: the same union in this process and through a worker process,
// on two icospheres of 20,480 triangles each and on two of 81,920 (where the parent's
// analyses of the operands and of the result weigh), and the bare round trip of a worker on two
// tetrahedra (process start, exchange files, re-analysis of a tiny mesh).
#include "boolean/mesh_boolean_service.h"
#include "support/test_meshes.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace ZedirOruveved;

namespace {

// The worker lies beside the benchmark program, as it lies beside any application.
QString workerBesideThisProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/MorvaneMeshBooleanWorker");
}

void runUnion(benchmark::State& state, const PrintMesh& source, const PrintMesh& operand, bool isolated)
{
    McutServiceConfiguration configuration;
    configuration.workerProgram = workerBesideThisProgram();
    configuration.deadlineMs = 30000;
    configuration.isolated = isolated;
    // The worker takes both operands whole, however large.
    configuration.operandTriangleLimit =
        std::max<std::uint64_t>(defaultWorkerTriangleLimit, source.triangles.size() + operand.triangles.size());
    McutMeshBooleanService service(configuration);
    for (auto _ : state) {
        MeshBooleanResult result = service.unite(source, operand);
        if (result.error != MeshBooleanError::None) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}

void spheres(benchmark::State& state)
{
    static const PrintMesh source = TestMeshes::icosphere(5);
    static const PrintMesh operand = TestMeshes::icosphere(5, 1.0, {0.6, 0.3, 0.1});
    runUnion(state, source, operand, state.range(0) != 0);
    state.counters["triangles"] = static_cast<double>(source.triangles.size() + operand.triangles.size());
}

void largeSpheres(benchmark::State& state)
{
    static const PrintMesh source = TestMeshes::icosphere(6);
    static const PrintMesh operand = TestMeshes::icosphere(6, 1.0, {0.6, 0.3, 0.1});
    runUnion(state, source, operand, state.range(0) != 0);
    state.counters["triangles"] = static_cast<double>(source.triangles.size() + operand.triangles.size());
}

void tetrahedra(benchmark::State& state)
{
    static const PrintMesh source = TestMeshes::tetrahedron();
    static const PrintMesh operand = TestMeshes::translated(TestMeshes::tetrahedron(), {0.2, 0.2, 0.2});
    runUnion(state, source, operand, state.range(0) != 0);
}

} // namespace

// Argument 0: in this process; 1: through a worker process.
BENCHMARK(spheres)->Name("Isolation/SphereUnion")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(largeSpheres)
    ->Name("Isolation/LargeSphereUnion")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(tetrahedra)
    ->Name("Isolation/TetrahedronRoundTrip")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
