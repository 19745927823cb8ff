#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# the Windows cross build, the debug and release builds (all tests, end to
# end and Wine included), the ASan+UBSan build (unit tests), the TSan build
# (threading tests) and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
status=0
# The Windows executable first: the debug stage's Wine test runs it.
echo "=== windows ==="
cmake --preset windows >/dev/null
if ! cmake --build --preset windows -j "$jobs"; then status=1; fi
for preset in debug release asan tsan fuzz; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if ! ctest --preset "$preset"; then status=1; fi
done
exit $status
