#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# the Windows cross build, the debug build (all tests, end to end and Wine
# included), the release build (all but the Wine test, whose exe is the same),
# the ASan+UBSan build (unit tests), the TSan build (threading tests), a short
# fuzz run and the web page in headless Chromium. Prints how long each stage
# took.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
scripts/install-deps.sh test
echo "=== install: $(($(date +%s) - started)) s ==="

jobs=$(nproc)
status=0
failed=()
stage() {
  local name=$1 stage_started
  shift
  echo "=== $name ==="
  stage_started=$(date +%s)
  if ! "$@"; then status=1; failed+=("$name"); echo "=== $name FAILED ==="; fi
  echo "=== $name: $(($(date +%s) - stage_started)) s ==="
}
# The failed tests of a stage, by name, and the end of each one's output, so
# that the last lines of a long log say what went wrong.
failed_tests() {
  local list="build/$1/Testing/Temporary/LastTestsFailed.log" log="build/$1/Testing/Temporary/LastTest.log"
  [ -s "$list" ] || return 0
  local name
  while IFS=: read -r _ name; do
    echo "--- $1: $name failed; the end of its output:"
    # Names are matched whole, not as patterns: parameterised ones hold "()".
    awk -v n="$name" '/^[0-9]+\/[0-9]+ Testing: / { on = substr($0, index($0, ": ") + 2) == n; next }
      /^<end of output>/ { on = 0 } on' "$log" | tail -n 40
  done <"$list"
}
build_and_test() {
  rm -f "build/$1/Testing/Temporary/LastTestsFailed.log"
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs" && ctest --preset "$1" --output-on-failure
}
# The Windows executable first: the debug stage's Wine test runs it.
stage windows bash -c 'cmake --preset windows >/dev/null && cmake --build --preset windows -j "$0"' "$jobs"
for preset in debug release asan tsan fuzz web; do
  stage "$preset" build_and_test "$preset"
done
echo "=== all stages: $(($(date +%s) - started)) s ==="
if [ $status -ne 0 ]; then
  for name in "${failed[@]}"; do failed_tests "$name"; done
  echo "=== FAILED stages: ${failed[*]} ==="
fi
exit $status
