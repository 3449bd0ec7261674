// The benchmark program: run `build/bin/morvane_bench` (add --benchmark_filter=REGEX to pick).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
