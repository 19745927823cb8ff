#!/usr/bin/env bash
# Builds the intro (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset release -DSNOWFIELD_TESTS=OFF >/dev/null
cmake --build --preset release --target snowfield
exec build/release/shell/snowfield
