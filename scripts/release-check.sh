#!/usr/bin/env bash
# Checks a release's zip (by default the one scripts/release.sh left in
# dist/) in a throwaway Debian 12 root that has only the runtime packages of
# docs/musicians.md and what the check drives (tests/release/release_check.sh).
# Usage: scripts/release-check.sh [ZIP]   (as root). Exit status: the check's;
# 125 when no root could be made (then IN_PLACE=1 runs it here instead).
set -uo pipefail
cd "$(dirname "$0")/.."
zip=${1:-$(ls dist/snowfield-*.zip 2>/dev/null | head -1)}
[ -n "$zip" ] && [ -f "$zip" ] || { echo "release check: no zip (run scripts/release.sh first)" >&2; exit 2; }
zip=$(realpath --relative-to=. "$zip")
case $zip in ../*) echo "release check: $zip must be inside the tree" >&2; exit 2 ;; esac
if [ -n "${IN_PLACE:-}" ]; then exec tests/release/release_check.sh "$zip"; fi
FRESH_ROOT_FILES=$zip scripts/fresh-root-test.sh tests/release/release_check.sh "$zip"
