#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Before the plain suite, the suite also
# runs built with AddressSanitizer and UndefinedBehaviorSanitizer, each fuzzer runs for a
# minute, and the tests that hold for any MCUT run against the real MCUT built from the
# vendored source; the plain suite comes last so its summary closes the output, followed
# only by the check that every source follows .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# ccache keys on paths relative to the checkout, so any clone on this machine reuses
# what an earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset default
cmake --build --preset default
# The installed package as another project uses it: install into a fresh prefix, then
# build the example consumer against it and run it on a bundled mesh.
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix" >/dev/null
rm -rf build/consumer
cmake -S examples/consumer -B build/consumer -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build build/consumer
build/consumer/analyse-mesh examples/cube.off
scripts/test-sanitized.sh
scripts/fuzz.sh 60
scripts/test-system-mcut.sh
ctest --preset default
scripts/check-format.sh
