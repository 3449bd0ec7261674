// The union of a plate of 64 overlapping spheres of 2,000 triangles each (a 4 x 4 x 4
// grid, neighbours overlapping), in this process: as one call, whose plan pairs
// neighbours in a balanced tree, against the same Booleans chained in grid order, where
// every step carries the union of all earlier spheres. Both give one shell; every step of
// both is analysed and judged. One iteration each: a run takes seconds. CPU time is the
// whole process's (the pipeline analyses on a second thread). Counter: the result's
// triangles. bench/manifold_plate_union.mjs times the same plate with Manifold.
#include "benchmark_meshes.h"
#include "boolean/mesh_boolean_service.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace ZedirOruveved;

namespace {

// Sphere centres 1.5 apart with radius 1, nudged off the grid so that no two spheres are
// placed alike against their neighbours.
std::vector<PrintMesh> sphereGrid()
{
    std::vector<PrintMesh> spheres;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            for (int z = 0; z < 4; ++z) {
                const Point centre{1.5 * x + 0.013 * y + 0.007 * z, 1.5 * y + 0.011 * z + 0.005 * x,
                                   1.5 * z + 0.009 * x + 0.003 * y};
                spheres.push_back(BenchmarkMeshes::geodesicSphere(10, 1.0, centre));
            }
        }
    }
    return spheres;
}

void BM_PlateUnionBalanced(benchmark::State& state)
{
    const std::vector<PrintMesh> spheres = sphereGrid();
    McutMeshBooleanService service;
    for (auto _ : state) {
        const MeshBooleanResult result = service.uniteAll(spheres);
        if (result.error != MeshBooleanError::None) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        state.counters["result_triangles"] = static_cast<double>(result.mesh.triangles.size());
    }
}

void BM_PlateUnionChained(benchmark::State& state)
{
    const std::vector<PrintMesh> spheres = sphereGrid();
    McutMeshBooleanService service;
    for (auto _ : state) {
        PrintMesh united = spheres.front();
        for (std::size_t k = 1; k < spheres.size(); ++k) {
            MeshBooleanResult step = service.unite(united, spheres[k]);
            if (step.error != MeshBooleanError::None) {
                state.SkipWithError(step.message.c_str());
                return;
            }
            united = std::move(step.mesh);
        }
        state.counters["result_triangles"] = static_cast<double>(united.triangles.size());
    }
}

} // namespace

BENCHMARK(BM_PlateUnionBalanced)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_PlateUnionChained)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
