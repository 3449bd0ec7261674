// The reference library for 3MF (lib3mf 1.8, the C interface) reading the same 1M-triangle
// package that BM_ReadThreeMf1M reads, into plain vertex and triangle arrays as ours
// does: the model read, then the mesh objects' vertices and indices copied out. Built
// only where the library is installed.
#include "mesh_file_bench_files.h"

#include <Model/COM/NMR_DLLInterfaces.h>

#include <benchmark/benchmark.h>

#include <vector>

using namespace ZedirOruveved;

namespace {

// Each iteration builds a fresh model, reads the package, then copies every mesh object's vertices
// and triangle indices into the two vectors. Each object resizes and overwrites the same vectors,
// so after the loop they hold only the last object's arrays.
void BM_ReadThreeMf1MReferenceLibrary(benchmark::State& state)
{
    const QByteArray path = BenchFiles::largeFiles().threeMf.toUtf8();
    for (auto _ : state) {
        NMR::PLib3MFModel* model = nullptr;
        NMR::PLib3MFModelReader* reader = nullptr;
        std::vector<NMR::MODELMESHVERTEX> vertices;
        std::vector<NMR::MODELMESHTRIANGLE> triangles;
        // `read` is true only when all three calls return zero. The `&&` chain stops at the first
        // failure, so a failed model creation skips the reader query and leaves `reader` null.
        bool read = NMR::lib3mf_createmodel(&model) == 0 && NMR::lib3mf_model_queryreader(model, "3mf", &reader) == 0 &&
                    NMR::lib3mf_reader_readfromfileutf8(reader, path.constData()) == 0;
        NMR::PLib3MFModelResourceIterator* objects = nullptr;
        if (read && NMR::lib3mf_model_getmeshobjects(model, &objects) == 0) {
            BOOL hasNext = false;
            // The walk ends either when moving the iterator fails or when it reports no further
            // object.
            while (NMR::lib3mf_resourceiterator_movenext(objects, &hasNext) == 0 && hasNext) {
                NMR::PLib3MFModelResource* object = nullptr;
                NMR::lib3mf_resourceiterator_getcurrent(objects, &object);
                DWORD vertexCount = 0;
                DWORD triangleCount = 0;
                NMR::lib3mf_meshobject_getvertexcount(object, &vertexCount);
                NMR::lib3mf_meshobject_gettrianglecount(object, &triangleCount);
                // The buffers are sized from the counts just queried, so the library copies
                // exactly `vertexCount` vertices and `triangleCount` triangles into them.
                vertices.resize(vertexCount);
                triangles.resize(triangleCount);
                NMR::lib3mf_meshobject_getvertices(object, vertices.data(), vertexCount, nullptr);
                NMR::lib3mf_meshobject_gettriangleindices(object, triangles.data(), triangleCount, nullptr);
                NMR::lib3mf_release(object);
            }
            NMR::lib3mf_release(objects);
        }
        // Both handles start as null and stay null if their creation call was skipped or failed,
        // so only handles that were set are released.
        if (reader != nullptr)
            NMR::lib3mf_release(reader);
        if (model != nullptr)
            NMR::lib3mf_release(model);
        // The torus behind the package has 1000 x 500 quads of two triangles each, 1,000,000 in
        // all; any other count marks the read as failed.
        if (!read || triangles.size() != 1000000)
            state.SkipWithError("the reference library did not read the package");
        benchmark::DoNotOptimize(triangles.data());
    }
    // Items are triangles: 1,000,000 per iteration.
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ReadThreeMf1MReferenceLibrary)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
