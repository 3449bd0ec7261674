// The whole job as the command line runs it, on every Boolean case (boolean_cases.h):
// both operands read from binary STL files, the validated Boolean (its analyses and
// judgements, the engine, the result's analysis), the result written as binary STL, in
// this process (job/CASE/in_process, --in-process) and through the worker
// (job/CASE/isolated). Counters: the command's own timings of reading, the Boolean and
// writing, in milliseconds, from its JSON report. Wall-clock times, since the job runs
// on both cores (and, isolated, in a second process).
#include "boolean_cases.h"

#include "cli/boolean_command.h"
#include "cli/command_line.h"
#include "cli/report_stream.h"
#include "mesh_files/mesh_file_writing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace ZedirOruveved;

namespace {

// The worker lies beside the benchmark program, as it lies beside mesh-boolean.
QString workerBesideThisProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/MorvaneMeshBooleanWorker");
}

CommandKind commandOf(BooleanOperationKind operation)
{
    switch (operation) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return CommandKind::Difference;
    case BooleanOperationKind::Intersection:
        return CommandKind::Intersection;
    }
    return CommandKind::Union;
}

void job(benchmark::State& state, const BenchmarkCases::BooleanCase& booleanCase, bool isolated)
{
    const BenchmarkMeshes::MeshPair& pair = booleanCase.operands();
    const QTemporaryDir folder;
    const QDir dir(folder.path());
    CommandRequest request;
    request.kind = commandOf(booleanCase.operation);
    request.inputs = {dir.filePath(QStringLiteral("a.stl")), dir.filePath(QStringLiteral("b.stl"))};
    request.outputPath = dir.filePath(QStringLiteral("result.stl"));
    request.json = true;
    request.inProcess = !isolated;
    request.workerProgram = workerBesideThisProgram();
    request.acceptShells = booleanCase.shells;
    // The worker takes both operands whole, however large (--max-triangles).
    request.maxTriangles =
        std::max<std::uint64_t>(defaultWorkerTriangleLimit, pair.a.triangles.size() + pair.b.triangles.size());
    for (int k = 0; k < 2; ++k) {
        const std::string problem = writeMeshFile(request.inputs.at(k), k == 0 ? pair.a : pair.b, MeshFileWriting{});
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    double readMs = 0;
    double booleanMs = 0;
    double writeMs = 0;
    for (auto _ : state) {
        ReportStream report;
        const CommandOutcome outcome = runBooleanCommand(request, report);
        const QJsonObject timings =
            QJsonDocument::fromJson(QByteArray::fromStdString(report.collected())).object().value("timings").toObject();
        if (outcome.exitCode != 0 || !timings.contains("boolean")) {
            state.SkipWithError(("the command failed: " + outcome.standardError.toStdString()).c_str());
            return;
        }
        readMs += timings.value("read").toDouble();
        booleanMs += timings.value("boolean").toDouble();
        writeMs += timings.value("write").toDouble();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readMs / runs;
    state.counters["boolean_ms"] = booleanMs / runs;
    state.counters["write_ms"] = writeMs / runs;
}

const bool registered = [] {
    for (const BenchmarkCases::BooleanCase& booleanCase : BenchmarkCases::booleanCases())
        for (const bool isolated : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("job/") + booleanCase.name + (isolated ? "/isolated" : "/in_process")).c_str(),
                [&booleanCase, isolated](benchmark::State& state) { job(state, booleanCase, isolated); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(booleanCase.iterations)
                ->UseRealTime();
    return true;
}();

} // namespace

namespace {

// For Manifold under node (bench/manifold_booleans.mjs): with MORVANE_BENCH_EXPORT_DIR set,
// BooleanCases/export writes every case's operands there as CASE.a.mesh and CASE.b.mesh
// (vertex count and triangle count as 32-bit little-endian numbers, then the coordinates
// as doubles and the corners as 32-bit numbers); without it the row is skipped.
void exportCases(benchmark::State& state)
{
    const QByteArray folder = qgetenv("MORVANE_BENCH_EXPORT_DIR");
    if (folder.isEmpty()) {
        state.SkipWithError("MORVANE_BENCH_EXPORT_DIR is not set");
        return;
    }
    for (auto _ : state) {
        for (const BenchmarkCases::BooleanCase& booleanCase : BenchmarkCases::booleanCases()) {
            for (const char* which : {"a", "b"}) {
                const PrintMesh& mesh = which[0] == 'a' ? booleanCase.operands().a : booleanCase.operands().b;
                QFile file(QDir(QString::fromLocal8Bit(folder))
                               .filePath(QString::fromLatin1(booleanCase.name) + '.' + which + ".mesh"));
                if (!file.open(QIODevice::WriteOnly)) {
                    state.SkipWithError("cannot write into MORVANE_BENCH_EXPORT_DIR");
                    return;
                }
                const std::uint32_t counts[2] = {static_cast<std::uint32_t>(mesh.vertices.size()),
                                                 static_cast<std::uint32_t>(mesh.triangles.size())};
                file.write(reinterpret_cast<const char*>(counts), sizeof counts);
                file.write(reinterpret_cast<const char*>(mesh.vertices.data()),
                           static_cast<qint64>(mesh.vertices.size() * sizeof(Point)));
                file.write(reinterpret_cast<const char*>(mesh.triangles.data()),
                           static_cast<qint64>(mesh.triangles.size() * sizeof(Triangle)));
            }
        }
    }
}
BENCHMARK(exportCases)->Name("BooleanCases/export")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
