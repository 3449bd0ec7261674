// The exchange files at their largest legal sizes: "input.bin" with 150,000 vertices and
// 50,000 triangles in two operands (4,200,021 bytes), "output.bin" with a result of
// 300,000 vertices and 100,000 triangles.
#include "exchange/worker_protocol.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>

using namespace ZedirOruveved;
using namespace ZedirOruveved::McutWorkerProtocol;

namespace {

// Fills a mesh from a fixed seed, so every run writes and reads the same bytes: coordinates are
// uniform in [-100, 100), and each corner index is drawn independently from 0 to vertexCount - 1,
// so vertexCount must be above zero.
PrintMesh randomMesh(std::uint32_t vertexCount, std::uint32_t triangleCount, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_int_distribution<std::uint32_t> index(0, vertexCount - 1);
    PrintMesh mesh;
    mesh.vertices.reserve(vertexCount);
    mesh.triangles.reserve(triangleCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i)
        mesh.vertices.push_back({coordinate(random), coordinate(random), coordinate(random)});
    for (std::uint32_t i = 0; i < triangleCount; ++i)
        mesh.triangles.push_back({index(random), index(random), index(random)});
    return mesh;
}

const WorkerInput& largestInput()
{
    // Built on first use and kept, so mesh generation stays outside the timed loops; the two
    // operands of 75,000 vertices and 25,000 triangles add up to the 150,000 and 50,000 of the
    // largest input, and seeds 1 and 2 keep them different.
    static const WorkerInput input{plainRequest(false), randomMesh(75000, 25000, 1), randomMesh(75000, 25000, 2), {}};
    return input;
}

MeshBooleanResult largestResult()
{
    MeshBooleanResult result;
    result.error = MeshBooleanError::None;
    result.message = "";
    result.mesh = randomMesh(300000, 100000, 3);
    return result;
}

void BM_WriteInputFile(benchmark::State& state)
{
    QTemporaryDir workspace;
    const QString path = QDir(workspace.path()).filePath("input.bin");
    // Each iteration rewrites the same file, and the result of writeInputFile is kept from being
    // optimised away.
    for (auto _ : state)
        benchmark::DoNotOptimize(writeInputFile(path, largestInput()));
    // Throughput is the size of the file as last written, times the iteration count.
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_WriteInputFile)->Unit(benchmark::kMillisecond);

void BM_ReadInputFile(benchmark::State& state)
{
    QTemporaryDir workspace;
    const QString path = QDir(workspace.path()).filePath("input.bin");
    // Written once before the loop, so only reading is timed.
    writeInputFile(path, largestInput());
    for (auto _ : state) {
        // A fresh WorkerInput each time, so no read starts from the previous read's contents.
        WorkerInput input;
        if (readInputFile(path, input) != InputReadOutcome::Read)
            state.SkipWithError("input.bin refused");
        benchmark::DoNotOptimize(input);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ReadInputFile)->Unit(benchmark::kMillisecond);

void BM_ReadOutputFile(benchmark::State& state)
{
    QTemporaryDir workspace;
    const QString path = QDir(workspace.path()).filePath("output.bin");
    writeOutputFile(path, largestResult());
    for (auto _ : state) {
        WorkerOutput output;
        if (readOutputFile(path, output) != OutputReadOutcome::Read)
            state.SkipWithError("output.bin refused");
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ReadOutputFile)->Unit(benchmark::kMillisecond);

} // namespace
