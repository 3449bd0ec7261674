#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds with, when any is missing.
# Runs as root, or through sudo where that is available. fonts-dejavu-core gives the
# pictures' legends a font (Qt finds it through fontconfig, without a display).
set -euo pipefail

packages=(
    cmake ninja-build g++ make ccache
    qt6-base-dev libcgal-dev libeigen3-dev libgmp-dev libmpfr-dev libzip-dev pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    fonts-dejavu-core
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        echo "Missing packages (${missing[*]}) and neither root nor sudo is available." >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
