// What an isolated Boolean spends, phase by phase, on the 25k sphere union and the 1M
// cut (boolean_cases.h), each phase timed alone on the wall clock, in milliseconds:
// - start_ms: starting the worker and seeing it end, on a workspace without "input.bin"
//   (loading the program and its libraries, the application object, the memory cap);
// - write_input_ms, read_input_ms: "input.bin" of both operands, by the parent and the
//   worker; write_output_ms, read_output_ms: "output.bin" of the result;
// - analyses_ms: both operands analysed side by side, as the worker (and, without
//   analyses handed on, the parent) does; engine_ms: the dispatch and the result's
//   assembly alone; result_analysis_ms: the result analysed, as the worker and the parent
//   each do;
// - the row's own time is the whole isolated Boolean through the service.
#include "boolean_cases.h"

#include "boolean/detail/mcut_dispatch.h"
#include "boolean/mesh_boolean_service.h"
#include "engine/mcut_api.h"
#include "exchange/worker_protocol.h"
#include "geometry/analyze_source.h"
#include "geometry/side_by_side.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace ZedirOruveved;

namespace {

QString workerBesideThisProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/MorvaneMeshBooleanWorker");
}

template <typename Work> double millisecondsOf(Work&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

std::uint32_t filterOf(BooleanOperationKind operation)
{
    switch (operation) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;
    case BooleanOperationKind::Intersection:
        return MC_DISPATCH_FILTER_FRAGMENT_LOCATION_BELOW | MC_DISPATCH_FILTER_FRAGMENT_SEALING_INSIDE;
    }
    return MC_DISPATCH_FILTER_FRAGMENT_LOCATION_ABOVE | MC_DISPATCH_FILTER_FRAGMENT_SEALING_OUTSIDE;
}

void phases(benchmark::State& state, const BenchmarkCases::BooleanCase& booleanCase)
{
    const BenchmarkMeshes::MeshPair& pair = booleanCase.operands();
    McutServiceConfiguration configuration;
    configuration.workerProgram = workerBesideThisProgram();
    configuration.deadlineMs = 120000;
    configuration.isolated = true;
    configuration.acceptShells = booleanCase.shells;
    configuration.operandTriangleLimit =
        std::max<std::uint64_t>(defaultWorkerTriangleLimit, pair.a.triangles.size() + pair.b.triangles.size());
    McutMeshBooleanService service(configuration);
    const BooleanRequest request{booleanCase.operation, booleanCase.shells};
    for (auto _ : state) {
        const MeshBooleanResult result = service.run(pair.a, pair.b, request);
        if (result.error != MeshBooleanError::None) {
            state.SkipWithError(result.message.c_str());
            return;
        }
    }

    // Each phase once more, alone.
    const QTemporaryDir workspace;
    const QDir dir(workspace.path());
    const McutWorkerProtocol::WorkerLimits limits = workerLimits(configuration);
    const McutWorkerProtocol::WorkerInput input{request, pair.a, pair.b, limits};
    QProcess worker;
    state.counters["start_ms"] = millisecondsOf([&] {
        worker.start(configuration.workerProgram, {dir.filePath(QStringLiteral("absent"))});
        worker.waitForFinished(30000);
    });
    const QString inputPath = McutWorkerProtocol::inputFilePath(dir);
    state.counters["write_input_ms"] = millisecondsOf([&] { McutWorkerProtocol::writeInputFile(inputPath, input); });
    McutWorkerProtocol::WorkerInput received;
    state.counters["read_input_ms"] = millisecondsOf([&] { McutWorkerProtocol::readInputFile(inputPath, received); });
    state.counters["analyses_ms"] = millisecondsOf([&] {
        runSideBySide([&] { benchmark::DoNotOptimize(analyzeSource(pair.a, MeshAnalysisOptions{})); },
                      [&] { benchmark::DoNotOptimize(analyzeSource(pair.b, MeshAnalysisOptions{})); });
    });
    MeshBooleanResult result;
    std::string problem;
    state.counters["engine_ms"] = millisecondsOf([&] {
        detail::dispatchBoolean(pair.a, pair.b, filterOf(booleanCase.operation), "benchmark", &result.mesh, &problem);
    });
    state.counters["result_analysis_ms"] =
        millisecondsOf([&] { benchmark::DoNotOptimize(analyzeSource(result.mesh, MeshAnalysisOptions{})); });
    result.error = MeshBooleanError::None;
    const QString outputPath = McutWorkerProtocol::outputFilePath(dir);
    state.counters["write_output_ms"] =
        millisecondsOf([&] { McutWorkerProtocol::writeOutputFile(outputPath, result); });
    McutWorkerProtocol::WorkerOutput output;
    state.counters["read_output_ms"] =
        millisecondsOf([&] { McutWorkerProtocol::readOutputFile(outputPath, output, limits); });
}

const bool registered = [] {
    for (const BenchmarkCases::BooleanCase& booleanCase : BenchmarkCases::booleanCases()) {
        const std::string name = booleanCase.name;
        if (name != "union_spheres_25k" && name != "difference_sphere_1m_cube")
            continue;
        benchmark::RegisterBenchmark(("isolation_phases/" + name).c_str(),
                                     [&booleanCase](benchmark::State& state) { phases(state, booleanCase); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(std::min(booleanCase.iterations, 3))
            ->UseRealTime();
    }
    return true;
}();

} // namespace
