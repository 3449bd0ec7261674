// Manifold built natively (parallel on TBB, both cores) on every Boolean case
// (boolean_cases.h), as a C++ application would otherwise call it: manifold/CASE/native
// builds both solids from the operands' arrays (doubles), computes the Boolean and reads
// the result back as arrays. Manifold computes in floating point and judges nothing: the
// times compare the work, not an exact, validated result. Wall-clock times.
#include "boolean_cases.h"

#include <manifold/manifold.h>

#include <benchmark/benchmark.h>

#include <string>

using namespace ZedirOruveved;

namespace {

manifold::MeshGL64 arraysOf(const PrintMesh& mesh)
{
    manifold::MeshGL64 arrays;
    arrays.numProp = 3;
    arrays.vertProperties.reserve(3 * mesh.vertices.size());
    for (const Point& p : mesh.vertices)
        arrays.vertProperties.insert(arrays.vertProperties.end(), {p.x, p.y, p.z});
    arrays.triVerts.reserve(3 * mesh.triangles.size());
    for (const Triangle& t : mesh.triangles)
        arrays.triVerts.insert(arrays.triVerts.end(), {t[0], t[1], t[2]});
    return arrays;
}

manifold::OpType opOf(BooleanOperationKind operation)
{
    switch (operation) {
    case BooleanOperationKind::Union:
        break;
    case BooleanOperationKind::Difference:
        return manifold::OpType::Subtract;
    case BooleanOperationKind::Intersection:
        return manifold::OpType::Intersect;
    }
    return manifold::OpType::Add;
}

void native(benchmark::State& state, const BenchmarkCases::BooleanCase& booleanCase)
{
    const manifold::MeshGL64 a = arraysOf(booleanCase.operands().a);
    const manifold::MeshGL64 b = arraysOf(booleanCase.operands().b);
    std::size_t triangles = 0;
    for (auto _ : state) {
        const manifold::Manifold first(a);
        const manifold::Manifold second(b);
        if (first.Status() != manifold::Manifold::Error::NoError ||
            second.Status() != manifold::Manifold::Error::NoError) {
            state.SkipWithError("Manifold refused an operand");
            return;
        }
        const manifold::MeshGL64 result = first.Boolean(second, opOf(booleanCase.operation)).GetMeshGL64();
        triangles = result.NumTri();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["result_triangles"] = double(triangles);
}

const bool registered = [] {
    for (const BenchmarkCases::BooleanCase& booleanCase : BenchmarkCases::booleanCases())
        benchmark::RegisterBenchmark((std::string("manifold/") + booleanCase.name + "/native").c_str(),
                                     [&booleanCase](benchmark::State& state) { native(state, booleanCase); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(booleanCase.iterations)
            ->UseRealTime();
    return true;
}();

} // namespace
