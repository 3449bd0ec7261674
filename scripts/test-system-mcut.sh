#!/usr/bin/env bash
# Builds MCUT from the vendored source (scripts/build-mcut.sh, into build-mcut/), the
# system-MCUT configuration on it (into build-system-mcut/, benchmarks off), and runs the
# tests that hold for any correct MCUT: those labelled "backend". Tests of the bundled
# engine's own exact answers run in the default build only.
#
# A dispatch that hangs cannot hang the run: the command line and the worker tests run
# their Booleans in processes under deadlines, and CTest ends any test after its timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
{ read -r include_dir; read -r library; } < <(scripts/build-mcut.sh build-mcut)
cmake -S . -B build-system-mcut -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_WERROR=ON \
    -DMORVANE_SYSTEM_MCUT=ON -DMORVANE_BUILD_BENCHMARKS=OFF \
    -DMORVANE_MCUT_INCLUDE_DIR="$include_dir" -DMORVANE_MCUT_LIBRARY="$library"
cmake --build build-system-mcut
ctest --test-dir build-system-mcut --output-on-failure -j 2 --timeout 300 -L '^backend$'
