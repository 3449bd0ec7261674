#!/usr/bin/env bash
# Installs what the benchmark program compares against, beside what the build needs:
# lib3mf (Debian) for the 3MF reader's reference, node and the npm package manifold-3d
# (into build-references/ in the checkout, or the folder given) for the plate union's.
# Real MCUT comes from scripts/build-mcut.sh; CGAL is already a build dependency.
# Prints the MANIFOLD_MODULE path that bench/manifold_plate_union.mjs takes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-"$root/build-references"}
packages=(lib3mf-dev)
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
