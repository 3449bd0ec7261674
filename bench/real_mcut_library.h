#pragma once
// The real MCUT library as a benchmark reference. It exports the same C symbols as the
// bundled engine, so it cannot be linked into the benchmark program: it is loaded at run
// time, privately, from the path in MORVANE_BENCH_MCUT_LIBRARY (scripts/build-mcut.sh
// builds one). MCUT prints a notice on standard output at every dispatch; a run through
// `runSilently` sends that to /dev/null so it never mixes with the benchmark's table.

#include "mcut_dispatch_run.h"

#include <string>

namespace ZedirOruveved::RealMcut {

// The environment variable that names the library file.
inline constexpr const char* libraryVariable = "MORVANE_BENCH_MCUT_LIBRARY";

// The loaded library's entry points, or null with the reason in `whyNot` (the variable is
// unset, the file does not load, or an entry point is missing). Loaded once per program.
const BenchmarkDispatch::EntryPoints* entryPoints(std::string& whyNot);

// One Boolean through the real library with standard output silenced around it.
BenchmarkDispatch::DispatchOutput runSilently(const BenchmarkDispatch::EntryPoints& api,
                                              const BenchmarkDispatch::FlatMesh& a,
                                              const BenchmarkDispatch::FlatMesh& b, McFlags flags);

} // namespace ZedirOruveved::RealMcut
