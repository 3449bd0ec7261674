// Drawing the picture sheet of a mesh: four views through the software z-buffer, the
// marked faces, the legend, and with a small finding the four insets as well. The
// analysis is done once outside the timed loop; PNG encoding is timed apart.
#include "benchmark_meshes.h"

#include "geometry/analyze_source.h"
#include "pictures/mesh_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace ZedirOruveved {
namespace {

// Text needs a QGuiApplication; the one of this program lives until it ends.
void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "morvane_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}

// 20·frequency² triangles: 50 gives 50,000, 224 gives 1,003,520.
PrintMesh sphereOf(int frequency, bool withHole)
{
    PrintMesh mesh = BenchmarkMeshes::geodesicSphere(frequency, 50.0);
    if (withHole)
        mesh.triangles.erase(mesh.triangles.begin() + static_cast<std::ptrdiff_t>(mesh.triangles.size() / 3));
    return mesh;
}

void drawSheet(benchmark::State& state, bool withHole)
{
    ensureGuiApplication();
    const PrintMesh mesh = sphereOf(static_cast<int>(state.range(0)), withHole);
    const MeshAnalysisResult analysis = analyzeSource(mesh, MeshAnalysisOptions{});
    const MeshPictureLegend legend{QStringLiteral("sphere.stl"), QString(), QStringLiteral("accepted"), true};
    bool inset = false;
    for (auto _ : state) {
        MeshPicture picture = drawMeshPicture(mesh, analysis, legend);
        inset = picture.views[0].hasInset;
        benchmark::DoNotOptimize(picture.image.constBits());
    }
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
    state.counters["inset"] = inset ? 1 : 0;
}

void BM_PictureOfSphere(benchmark::State& state)
{
    drawSheet(state, false);
}
BENCHMARK(BM_PictureOfSphere)->Arg(50)->Arg(224)->Unit(benchmark::kMillisecond)->UseRealTime();

// One triangle missing: three faces on open edges, three markers, and an inset per view.
void BM_PictureOfSphereWithHole(benchmark::State& state)
{
    drawSheet(state, true);
}
BENCHMARK(BM_PictureOfSphereWithHole)->Arg(50)->Arg(224)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PicturePngEncoding(benchmark::State& state)
{
    ensureGuiApplication();
    const PrintMesh mesh = sphereOf(50, true);
    const MeshPicture picture =
        drawMeshPicture(mesh, analyzeSource(mesh, MeshAnalysisOptions{}),
                        MeshPictureLegend{QStringLiteral("sphere.stl"), QString(), QString(), true});
    qsizetype bytes = 0;
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.image.save(&buffer, "PNG");
        bytes = png.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PicturePngEncoding)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ZedirOruveved
