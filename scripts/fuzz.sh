#!/usr/bin/env bash
# Builds the fuzz targets with clang, ASan and UBSan into build-fuzz/, writes their seed
# corpora and runs each target for a bounded time (seconds, default 60). New inputs
# collect in build-fuzz/corpus/<target>, so later runs start where earlier ones ended;
# an input that breaks a target is kept in build-fuzz/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake --preset fuzz
cmake --build --preset fuzz --target morvane_fuzzers

rm -rf build-fuzz/seeds
build-fuzz/bin/morvane_fuzz_seeds build-fuzz/seeds
mkdir -p build-fuzz/artifacts

status=0
for target in input:input_reader_fuzzer output:output_reader_fuzzer analysis:analysis_fuzzer \
    mesh_files:mesh_file_fuzzer; do
    seeds="${target%%:*}"
    fuzzer="${target#*:}"
    mkdir -p "build-fuzz/corpus/$fuzzer"
    log="build-fuzz/$fuzzer.log"
    echo "Fuzzing $fuzzer for ${seconds} s"
    if ! "build-fuzz/bin/$fuzzer" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$fuzzer-" \
        "build-fuzz/corpus/$fuzzer" "build-fuzz/seeds/$seeds" >"$log" 2>&1; then
        status=1
        echo "$fuzzer FAILED; its report:"
        grep -E -A 30 'invariant failed|ERROR|runtime error' "$log" | head -60
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log" || true
done
exit "$status"
