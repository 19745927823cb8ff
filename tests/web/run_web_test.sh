#!/usr/bin/env bash
# Runs the web page's browser test: installs puppeteer-core with `npm ci` from
# this folder's lock file into the build tree, renders the song with xm2wav
# and the boot screen with snowfield-capture (OSMesa, the same program code,
# windowed and at headless Chromium's 800 x 600 screen), then drives Debian's
# headless Chromium through web_page_test.js, its sound going to a private
# PulseAudio (tests/support/pulse_server.sh) whose sink's monitor the test
# records; pcm_blocks compares the sound.
# Usage: run_web_test.sh WEB_DIR XM2WAV SONG.xm CAPTURE PCM_BLOCKS WORK_DIR
set -euo pipefail
web_dir=$1 xm2wav=$2 song=$3 capture=$4 pcm_blocks=$5 work_dir=$6
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=browser_setup.sh
source "$here/browser_setup.sh"
browser_setup_tools || exit 1
for file in "$web_dir/index.html" "$web_dir/snowfield.js" "$web_dir/snowfield.wasm" "$xm2wav" "$song" "$capture" "$pcm_blocks"; do
  [ -e "$file" ] || { echo "missing: $file" >&2; exit 1; }
done

mkdir -p "$work_dir"
browser_setup_modules "$work_dir/npm"

# Longer than the page can play in the test, however slow the machine: the
# tapped sound past the render would count as not the song.
"$xm2wav" "$song" "$work_dir/render.wav" --seconds 90 >"$work_dir/xm2wav.log" 2>&1
rm -rf "$work_dir/capture" "$work_dir/capture_full" "$work_dir/shots"
"$capture" --windowed --fps 4 --seconds 1 --frames-only --out "$work_dir/capture" >"$work_dir/capture.log" 2>&1
"$capture" --size 800x600 --fps 4 --seconds 1 --frames-only --out "$work_dir/capture_full" >>"$work_dir/capture.log" 2>&1
# shellcheck source=../support/pulse_server.sh
. "$here/../support/pulse_server.sh"
pulse_start "$work_dir/pulse" || exit 1
# pulse_stop's last kill fails when the server is already gone; under set -e
# that would be the script's status.
trap 'pulse_stop || true' EXIT
export PULSE_SINK

# Frame 2 is the boot screen at 0.5 s.
started=$(date +%s)
status=0
NODE_PATH=$modules/node_modules node "$here/web_page_test.js" "$web_dir" "$work_dir/render.wav" \
  "$work_dir/capture/frame_000002.png" "$work_dir/capture_full/frame_000002.png" "$pcm_blocks" \
  "$work_dir/shots" || status=$?
echo "browser test: $(($(date +%s) - started)) s"
exit $status
