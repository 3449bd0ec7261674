#!/usr/bin/env bash
# Builds MCUT from the vendored source (scripts/build-mcut.sh, into build-mcut/), the
# system-MCUT configuration on it (into build-system-mcut/, benchmarks off), and runs the
# tests that hold for any correct MCUT: those labelled "backend", the only suites it builds
# (the target morvane_backend_tests). Tests of the bundled engine's own exact answers run
# in the default build only.
#
# A dispatch that hangs cannot hang the run: the command line and the worker tests run
# their Booleans in processes under deadlines, and CTest ends any test after its timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
{ read -r include_dir; read -r library; } < <(scripts/build-mcut.sh build-mcut)
cmake --preset system-mcut -DMORVANE_MCUT_INCLUDE_DIR="$include_dir" -DMORVANE_MCUT_LIBRARY="$library"
cmake --build --preset system-mcut
ctest --preset system-mcut
