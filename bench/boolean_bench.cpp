// The validated Boolean in this process on two overlapping icospheres of 20,480 triangles
// each, split into its parts: the analyses of the two operands, the backend, and the
// re-analysis of the produced mesh. The pipeline runs as one call, so the analyses are
// timed again on the same meshes outside the timed region and the backend is what is left.
// Counters in milliseconds of process CPU time per Boolean, so that other load on the
// machine does not blur the split; "validation_share" is the three analyses over the
// backend time.
#include "boolean/mesh_boolean_service.h"
#include "geometry/analyze_source.h"
#include "support/test_meshes.h"

#include <benchmark/benchmark.h>

#include <ctime>

using namespace ZedirOruveved;

namespace {

double cpuMilliseconds()
{
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double millisecondsSince(double start)
{
    return cpuMilliseconds() - start;
}

double analysisMilliseconds(const PrintMesh& mesh)
{
    const double start = cpuMilliseconds();
    benchmark::DoNotOptimize(analyzeSource(mesh, MeshAnalysisOptions{}));
    return millisecondsSince(start);
}

void validatedBoolean(benchmark::State& state, bool difference)
{
    const PrintMesh source = TestMeshes::icosphere(5, 1.0);
    const PrintMesh operand = TestMeshes::icosphere(5, 0.9, {0.6, 0.35, 0.2});
    double totalMs = 0;
    double operandAnalysisMs = 0;
    double resultAnalysisMs = 0;
    for (auto _ : state) {
        const double start = cpuMilliseconds();
        MeshBooleanResult result = difference ? McutMeshBooleanService::subtractInWorker(source, operand)
                                              : McutMeshBooleanService::uniteInWorker(source, operand);
        totalMs += millisecondsSince(start);
        state.PauseTiming();
        if (result.error != MeshBooleanError::None) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        operandAnalysisMs += analysisMilliseconds(source) + analysisMilliseconds(operand);
        resultAnalysisMs += analysisMilliseconds(result.mesh);
        state.counters["result_triangles"] = static_cast<double>(result.mesh.triangles.size());
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    const double backendMs = totalMs - operandAnalysisMs - resultAnalysisMs;
    state.counters["operand_analysis_ms"] = operandAnalysisMs / runs;
    state.counters["backend_ms"] = backendMs / runs;
    state.counters["result_analysis_ms"] = resultAnalysisMs / runs;
    state.counters["validation_share"] = (operandAnalysisMs + resultAnalysisMs) / backendMs;
}

void BM_ValidatedUnion(benchmark::State& state)
{
    validatedBoolean(state, false);
}

void BM_ValidatedDifference(benchmark::State& state)
{
    validatedBoolean(state, true);
}

} // namespace

BENCHMARK(BM_ValidatedUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidatedDifference)->Unit(benchmark::kMillisecond);
