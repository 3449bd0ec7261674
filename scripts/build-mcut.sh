#!/usr/bin/env bash
# Builds the MCUT library from the vendored source tarball, once, for the system-MCUT
# configuration (-DMORVANE_SYSTEM_MCUT=ON).
#
#   scripts/build-mcut.sh [build-folder]      (default: build-mcut/ in the checkout)
#
# The folder receives the extracted source (source/), MCUT's own build (build/, tests and
# tutorials off, so nothing is downloaded) and a small prefix: include/mcut/ with the two
# public headers and lib/ with libmcut.so. A second run with the same tarball only prints.
# MCUT is built as shipped: it prints its licence notice on standard output at every
# dispatch, which our programs must keep out of their reports.
#
# Standard output gets exactly two lines, the include folder and the library path, so that
# a caller can read them; everything else goes to the standard error stream. Configure
# with them as
#   cmake -DMORVANE_SYSTEM_MCUT=ON -DMORVANE_MCUT_INCLUDE_DIR=<line 1> -DMORVANE_MCUT_LIBRARY=<line 2>
# or with -DCMAKE_PREFIX_PATH=<build-folder>.
set -euo pipefail
checkout="$(cd "$(dirname "$0")/.." && pwd)"
tarball="${MORVANE_MCUT_TARBALL:-$checkout/../shared/vendor/mcut-1.3.0-src.tar.gz}"
folder="${1:-$checkout/build-mcut}"

if [ ! -f "$tarball" ]; then
    echo "MCUT source tarball not found: $tarball (set MORVANE_MCUT_TARBALL)" >&2
    exit 1
fi
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
tarball="$(cd "$(dirname "$tarball")" && pwd)/$(basename "$tarball")"
include_dir="$folder/include"
library="$folder/lib/libmcut.so"

# One build at a time per folder: a second caller waits, then finds the build done.
exec 9>"$folder/.lock"
flock 9

# The stamp names the tarball's content and the build settings; any change rebuilds.
settings="Release shared threadpool tests-off tutorials-off"
stamp="$(sha256sum "$tarball" | cut -d' ' -f1) $settings"
if [ -f "$folder/stamp" ] && [ "$(cat "$folder/stamp")" = "$stamp" ] && [ -e "$library" ] \
    && [ -f "$include_dir/mcut/mcut.h" ]; then
    echo "$include_dir"
    echo "$library"
    exit 0
fi

echo "Building MCUT from $tarball into $folder (log: $folder/build.log)" >&2
rm -rf "$folder/source" "$folder/build" "$folder/include" "$folder/lib" "$folder/stamp"
mkdir -p "$folder/source"
tar -xzf "$tarball" -C "$folder/source"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$folder" CCACHE_NOHASHDIR=1
if ! {
    cmake -S "$folder/source" -B "$folder/build" "${generator[@]}" "${launcher[@]}" \
        -DCMAKE_BUILD_TYPE=Release \
        -DMCUT_BUILD_AS_SHARED_LIB=ON \
        -DMCUT_BUILD_TESTS=OFF -DMCUT_BUILD_TUTORIALS=OFF -DMCUT_BUILD_DOCUMENTATION=OFF \
        -DBUILD_TESTING=OFF -DFETCHCONTENT_FULLY_DISCONNECTED=ON &&
        cmake --build "$folder/build" --target mcut -j "$(nproc)"
} >"$folder/build.log" 2>&1; then
    echo "MCUT build failed; the end of $folder/build.log:" >&2
    tail -n 40 "$folder/build.log" >&2
    exit 1
fi

# The prefix: the public headers and the library with its versioned names.
mkdir -p "$include_dir/mcut" "$folder/lib"
cp "$folder/source/include/mcut/mcut.h" "$folder/source/include/mcut/platform.h" "$include_dir/mcut/"
cp -P "$folder/build/bin"/libmcut.so* "$folder/lib/"
if [ ! -e "$library" ]; then
    echo "MCUT build produced no $library" >&2
    exit 1
fi
echo "$stamp" >"$folder/stamp"
echo "$include_dir"
echo "$library"
