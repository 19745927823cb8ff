#!/usr/bin/env bash
# Builds the intro (release, without tests or benchmarks, in a build folder
# of its own so that the test command's builds keep theirs) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset intro >/dev/null
cmake --build --preset intro --target snowfield
exec build/intro/shell/snowfield
