// Reading a large binary STL against analysing what was read: the command line's analyze
// must be dominated by the analysis, not by the file. The mesh is a torus of
// 1,000,000 triangles (1000 x 500 quads), written once to a temporary binary STL; the
// same torus read as binary PLY, as 3MF and in the text formats compares the formats, and
// writing it in every format the writers; binary STL is the yardstick of both.

#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "mesh_files/zip_archive.h"

#include "geometry/analyze_source.h"

#include "mesh_file_bench_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace ZedirOruveved;

namespace {

void BM_ReadBinaryStl1M(benchmark::State& state)
{
    const QString& path = BenchFiles::largeFiles().stl;
    for (auto _ : state) {
        MeshFileReading reading = readMeshFile(path);
        if (!reading.read)
            state.SkipWithError(reading.problem.c_str());
        benchmark::DoNotOptimize(reading.mesh.triangles.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ReadBinaryStl1M)->Unit(benchmark::kMillisecond);

void BM_AnalyzeBinaryStl1M(benchmark::State& state)
{
    const MeshFileReading reading = readMeshFile(BenchFiles::largeFiles().stl);
    for (auto _ : state) {
        MeshAnalysisResult analysis = analyzeSource(reading.mesh, MeshAnalysisOptions{});
        benchmark::DoNotOptimize(analysis.signedVolume);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_AnalyzeBinaryStl1M)->Unit(benchmark::kMillisecond);

// The same torus as binary PLY and as 3MF (the model deflated, as packages usually are):
// reading the 3MF should take no more than twice as long as reading the PLY.
void readRepeatedly(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        MeshFileReading reading = readMeshFile(path);
        if (!reading.read)
            state.SkipWithError(reading.problem.c_str());
        benchmark::DoNotOptimize(reading.mesh.triangles.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_ReadBinaryPly1M(benchmark::State& state)
{
    readRepeatedly(state, BenchFiles::largeFiles().ply);
}
BENCHMARK(BM_ReadBinaryPly1M)->Unit(benchmark::kMillisecond);

void BM_ReadThreeMf1M(benchmark::State& state)
{
    readRepeatedly(state, BenchFiles::largeFiles().threeMf);
}
// The package is inflated on a second thread: CPU time is the whole process's.
BENCHMARK(BM_ReadThreeMf1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The text formats of the same torus, each read whole.
void BM_ReadAsciiStl1M(benchmark::State& state)
{
    readRepeatedly(state, BenchFiles::largeFiles().asciiStl);
}
BENCHMARK(BM_ReadAsciiStl1M)->Unit(benchmark::kMillisecond);

void BM_ReadObj1M(benchmark::State& state)
{
    readRepeatedly(state, BenchFiles::largeFiles().obj);
}
BENCHMARK(BM_ReadObj1M)->Unit(benchmark::kMillisecond);

void BM_ReadOff1M(benchmark::State& state)
{
    readRepeatedly(state, BenchFiles::largeFiles().off);
}
BENCHMARK(BM_ReadOff1M)->Unit(benchmark::kMillisecond);

void BM_ReadAsciiPly1M(benchmark::State& state)
{
    readRepeatedly(state, BenchFiles::largeFiles().asciiPly);
}
BENCHMARK(BM_ReadAsciiPly1M)->Unit(benchmark::kMillisecond);

// The floor under reading 3MF: inflating the model part alone, nothing parsed.
void BM_InflateThreeMfModel1M(benchmark::State& state)
{
    QFile file(BenchFiles::largeFiles().threeMf);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        const ZipArchive archive =
            openZipArchive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        std::uint64_t inflated = 0;
        const std::string problem = streamZipEntry(archive, "3D/3dmodel.model", [&](std::string_view chunk) {
            inflated += chunk.size();
            return std::string();
        });
        if (!problem.empty())
            state.SkipWithError(problem.c_str());
        benchmark::DoNotOptimize(inflated);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_InflateThreeMfModel1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Writing the torus in every format, each to a file of its own in a fresh folder (written
// beside it and renamed, as every write is). A writer may use a second thread: CPU time is
// the whole process's.
void writeRepeatedly(benchmark::State& state, const char* name, MeshFileWriting writing = {})
{
    const PrintMesh& mesh = BenchFiles::largeTorus();
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QLatin1StringView(name));
    for (auto _ : state) {
        const std::string problem = writeMeshFile(path, mesh, writing);
        if (!problem.empty())
            state.SkipWithError(problem.c_str());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_WriteBinaryStl1M(benchmark::State& state)
{
    writeRepeatedly(state, "torus.stl");
}
BENCHMARK(BM_WriteBinaryStl1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WriteThreeMf1M(benchmark::State& state)
{
    writeRepeatedly(state, "torus.3mf");
}
BENCHMARK(BM_WriteThreeMf1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WriteBinaryPly1M(benchmark::State& state)
{
    writeRepeatedly(state, "torus.ply");
}
BENCHMARK(BM_WriteBinaryPly1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WriteAsciiStl1M(benchmark::State& state)
{
    writeRepeatedly(state, "ascii.stl", MeshFileWriting{true});
}
BENCHMARK(BM_WriteAsciiStl1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WriteObj1M(benchmark::State& state)
{
    writeRepeatedly(state, "torus.obj");
}
BENCHMARK(BM_WriteObj1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WriteOff1M(benchmark::State& state)
{
    writeRepeatedly(state, "torus.off");
}
BENCHMARK(BM_WriteOff1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WriteAsciiPly1M(benchmark::State& state)
{
    writeRepeatedly(state, "ascii.ply", MeshFileWriting{true});
}
BENCHMARK(BM_WriteAsciiPly1M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ReadObjQuads(benchmark::State& state)
{
    // Faces of four corners, so every face goes through the triangulation in its plane.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("quads.obj");
    {
        const PrintMesh mesh = BenchFiles::torus(400, 250, 10.0, 3.0);
        QString text;
        for (const Point& p : mesh.vertices)
            text += QStringLiteral("v %1 %2 %3\n").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17).arg(p.z, 0, 'g', 17);
        for (std::size_t t = 0; t < mesh.triangles.size(); t += 2) {
            const Triangle& a = mesh.triangles[t];
            const Triangle& b = mesh.triangles[t + 1];
            text += QStringLiteral("f %1 %2 %3 %4\n").arg(a[0] + 1).arg(a[1] + 1).arg(a[2] + 1).arg(b[2] + 1);
        }
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }
    for (auto _ : state) {
        MeshFileReading reading = readMeshFile(path);
        if (!reading.read)
            state.SkipWithError(reading.problem.c_str());
        benchmark::DoNotOptimize(reading.mesh.triangles.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ReadObjQuads)->Unit(benchmark::kMillisecond);

} // namespace
