#!/usr/bin/env bash
# Installs what the benchmark program compares against, beside what the build needs:
# lib3mf (Debian) for the 3MF reader's reference, node and the npm package manifold-3d
# (into build-references/ in the checkout, or the folder given) for the plate union's and
# the Booleans' rows under node, and Manifold built natively from the vendored source
# with Debian's TBB (into the same folder) for the Booleans' native rows.
# Real MCUT comes from scripts/build-mcut.sh; CGAL is already a build dependency.
# Prints the MANIFOLD_MODULE path that bench/manifold_plate_union.mjs takes, then the
# MORVANE_BENCH_MANIFOLD_DIR that the benchmark's build takes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-"$root/build-references"}
packages=(lib3mf-dev libtbb-dev)
# A node from elsewhere brings its own npm; Debian's come as two packages.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

module="$folder/node_modules/manifold-3d/manifold.js"
if [ ! -f "$module" ]; then
    mkdir -p "$folder"
    npm install --prefix "$folder" --no-audit --no-fund manifold-3d >&2
fi
echo "MANIFOLD_MODULE=$module"

# Manifold natively, parallel on TBB, as a C++ application would link it.
# The vendored source beside the checkout, as scripts/build-mcut.sh finds MCUT's.
archive=${MORVANE_MANIFOLD_TARBALL:-$(ls "$root"/../shared/vendor/manifold-*-src.tar.gz 2>/dev/null | head -1 || true)}
native="$folder/manifold-native"
if [ -n "$archive" ] && [ ! -f "$native/build/src/libmanifold.a" ]; then
    mkdir -p "$native/source"
    tar -xzf "$archive" -C "$native/source"
    cmake -S "$native/source" -B "$native/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMANIFOLD_TEST=OFF \
        -DMANIFOLD_CBIND=OFF -DMANIFOLD_DOWNLOADS=OFF -DMANIFOLD_PAR=ON -DBUILD_SHARED_LIBS=OFF >&2
    # Two jobs at most: the build shares the machine with whatever else runs.
    cmake --build "$native/build" --target manifold -j 2 >&2
fi
if [ -f "$native/build/src/libmanifold.a" ]; then
    echo "MORVANE_BENCH_MANIFOLD_DIR=$native"
fi
