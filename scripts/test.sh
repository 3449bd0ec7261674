#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Before the plain suite, the suite also
# runs built with AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzzer runs
# for a minute; the plain suite comes last so its summary closes the output, followed only
# by the check that every source follows .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# ccache keys on paths relative to the checkout, so any clone on this machine reuses
# what an earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_WERROR=ON
cmake --build build
scripts/test-sanitized.sh
scripts/fuzz.sh 60
ctest --test-dir build --output-on-failure -j 2
scripts/check-format.sh
