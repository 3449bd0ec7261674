#!/usr/bin/env bash
# Builds what the demo runs (mesh-boolean and its worker, no tests or benchmarks) and runs
# the main job on the bundled example meshes: a union and a difference through the
# isolated worker, each printing its report, one job on a 3MF file, and the analysis of
# the broken example with a picture of where it is broken.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The demo has a build folder of its own (the preset "release"), so that it and the test
# build never reconfigure each other.
cmake --preset release
cmake --build --preset release --target mesh-boolean MorvaneMeshBooleanWorker

tool=build-release/bin/mesh-boolean
mkdir -p build-release/demo
status=0
echo
"$tool" union examples/cube.off examples/sphere.ply -o build-release/demo/cube-and-sphere.stl || status=$?
echo
"$tool" difference examples/cube.off examples/cylinder.obj -o build-release/demo/cube-minus-cylinder.stl || status=$?
echo
# A 3MF result, read back as any 3MF file would be: its unit and build items are reported.
"$tool" union examples/cube.off examples/cylinder.obj -o build-release/demo/cube-and-cylinder.3mf >/dev/null || status=$?
"$tool" difference build-release/demo/cube-and-cylinder.3mf examples/sphere.ply -o build-release/demo/cube-and-cylinder-minus-sphere.3mf || status=$?
echo
# The broken example is rejected on purpose (exit code 1); any other code is a failure.
broken=0
"$tool" analyze examples/broken-cylinder.obj --picture build-release/demo/broken-cylinder.png || broken=$?
[ "$broken" -eq 1 ] || status=1
echo
if [ "$status" -eq 0 ]; then
    echo "The results are in build-release/demo/; any mesh viewer opens them."
    echo "build-release/demo/broken-cylinder.png shows where examples/broken-cylinder.obj is broken."
fi
exit "$status"
