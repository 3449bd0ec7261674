#pragma once
// The Booleans that every side-by-side table of the benchmark runs, each on its operand
// pair (benchmark_meshes.h): the engine alone, bare CGAL, the real MCUT, Manifold, and the
// whole job as the command line runs it. A case's name leads each of its rows
// ("union_spheres_25k"), so one filter picks a case out of every table.

#include "benchmark_meshes.h"

#include "engine/dispatch_flags.h"
#include "exchange/boolean_operation.h"

#include <span>

namespace ZedirOruveved::BenchmarkCases {

struct BooleanCase {
    const char* name;
    BooleanOperationKind operation;
    bool shells; // the result is several shells: the job runs with --shells
    const BenchmarkMeshes::MeshPair& (*operands)();
    int iterations; // per row, enough for a steady time on two loaded cores
};

std::span<const BooleanCase> booleanCases();

// The engine's preset of an operation.
Engine::BooleanPreset presetOf(BooleanOperationKind operation);

} // namespace ZedirOruveved::BenchmarkCases
