#!/usr/bin/env bash
# Applies the committed .clang-format to every C++ source and header of the project
# (`make format`). With --check it changes nothing and fails, naming each file, when a
# file differs from what clang-format would make of it.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=apply
if [ "${1:-}" = "--check" ]; then
    mode=check
elif [ $# -gt 0 ]; then
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
fi

# Our own sources: every tracked .h and .cpp (build folders are never tracked).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.h' '*.cpp')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sort)
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ "$mode" = apply ]; then
    clang-format -i --style=file "${files[@]}"
    exit 0
fi

drifting=()
for file in "${files[@]}"; do
    if ! clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        drifting+=("$file")
    fi
done
if [ ${#drifting[@]} -gt 0 ]; then
    echo "${#drifting[@]} files differ from .clang-format (run make format):" >&2
    printf '  %s\n' "${drifting[@]}" >&2
    exit 1
fi
echo "Formatting: all ${#files[@]} files follow .clang-format"
