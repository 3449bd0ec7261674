#!/usr/bin/env bash
# Builds everything and runs the main job on the bundled example meshes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
echo "Built the libraries, tests and tools into build/. The Boolean worker and the"
echo "mesh-boolean command line are not part of this build yet, so there is no Boolean to run."
