// Reading a large binary STL against analysing what was read: the command line's analyze
// must be dominated by the analysis, not by the file. The mesh is a torus of
// 1,000,000 triangles (1000 x 500 quads), written once to a temporary binary STL; the
// same torus read as binary PLY and as 3MF compares the two formats.

#include "mesh_files/mesh_file_reading.h"
#include "mesh_files/mesh_file_writing.h"
#include "mesh_files/zip_archive.h"

#include "geometry/analyze_source.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace ZedirOruveved;

namespace {

PrintMesh torus(std::uint32_t around, std::uint32_t across, double major, double minor)
{
    PrintMesh mesh;
    mesh.vertices.reserve(std::size_t{around} * across);
    for (std::uint32_t i = 0; i < around; ++i) {
        const double u = 2.0 * std::numbers::pi * i / around;
        for (std::uint32_t j = 0; j < across; ++j) {
            const double v = 2.0 * std::numbers::pi * j / across;
            mesh.vertices.push_back({(major + minor * std::cos(v)) * std::cos(u),
                                     (major + minor * std::cos(v)) * std::sin(u), minor * std::sin(v)});
        }
    }
    mesh.triangles.reserve(std::size_t{around} * across * 2);
    for (std::uint32_t i = 0; i < around; ++i) {
        for (std::uint32_t j = 0; j < across; ++j) {
            const std::uint32_t a = i * across + j;
            const std::uint32_t b = ((i + 1) % around) * across + j;
            const std::uint32_t c = ((i + 1) % around) * across + (j + 1) % across;
            const std::uint32_t d = i * across + (j + 1) % across;
            mesh.triangles.push_back({a, b, c});
            mesh.triangles.push_back({a, c, d});
        }
    }
    return mesh;
}

struct LargeStl {
    QTemporaryDir folder;
    QString path;
};

const LargeStl& largeStl()
{
    static const std::unique_ptr<LargeStl> file = [] {
        auto made = std::make_unique<LargeStl>();
        made->path = QDir(made->folder.path()).filePath("torus.stl");
        writeMeshFile(made->path, torus(1000, 500, 10.0, 3.0), {});
        return made;
    }();
    return *file;
}

void BM_ReadBinaryStl1M(benchmark::State& state)
{
    const QString& path = largeStl().path;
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
    const MeshFileReading reading = readMeshFile(largeStl().path);
    for (auto _ : state) {
        MeshAnalysisResult analysis = analyzeSource(reading.mesh, MeshAnalysisOptions{});
        benchmark::DoNotOptimize(analysis.signedVolume);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_AnalyzeBinaryStl1M)->Unit(benchmark::kMillisecond);

// The same torus as binary PLY and as 3MF (the model deflated, as packages usually are):
// reading the 3MF should take no more than twice as long as reading the PLY.
struct LargeFiles {
    QTemporaryDir folder;
    QString ply;
    QString threeMf;
};

const LargeFiles& largeFiles()
{
    static const std::unique_ptr<LargeFiles> files = [] {
        auto made = std::make_unique<LargeFiles>();
        const PrintMesh mesh = torus(1000, 500, 10.0, 3.0);
        made->ply = QDir(made->folder.path()).filePath("torus.ply");
        made->threeMf = QDir(made->folder.path()).filePath("torus.3mf");
        writeMeshFile(made->ply, mesh, {});
        writeMeshFile(made->threeMf, mesh, {});
        return made;
    }();
    return *files;
}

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
    readRepeatedly(state, largeFiles().ply);
}
BENCHMARK(BM_ReadBinaryPly1M)->Unit(benchmark::kMillisecond);

void BM_ReadThreeMf1M(benchmark::State& state)
{
    readRepeatedly(state, largeFiles().threeMf);
}
BENCHMARK(BM_ReadThreeMf1M)->Unit(benchmark::kMillisecond);

// The floor under reading 3MF: inflating the model part alone, nothing parsed.
void BM_InflateThreeMfModel1M(benchmark::State& state)
{
    QFile file(largeFiles().threeMf);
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
BENCHMARK(BM_InflateThreeMfModel1M)->Unit(benchmark::kMillisecond);

void BM_ReadObjQuads(benchmark::State& state)
{
    // Faces of four corners, so every face goes through the triangulation in its plane.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("quads.obj");
    {
        const PrintMesh mesh = torus(400, 250, 10.0, 3.0);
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
