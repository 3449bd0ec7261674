#!/usr/bin/env bash
# The CI check of the formatting: fails when a source differs from the committed
# .clang-format. `make format` mends it.
set -euo pipefail
exec "$(dirname "$0")/format.sh" --check
