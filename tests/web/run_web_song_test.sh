#!/usr/bin/env bash
# Runs the browser test of a musician's files in the page (web_song_test.js):
# installs puppeteer-core from this folder's lock file into the build tree,
# renders the built-in and the test song with xm2wav and the built-in boot
# screen with snowfield-capture (OSMesa, the same program code), starts a
# private PulseAudio server (tests/support/pulse_server.sh) that headless
# Chromium plays into, and drives Chromium; pcm_blocks compares what the sink
# played; the real songs named are checked against the reference player
# (openmpt_render, sound_compare).
# Usage: run_web_song_test.sh WEB_DIR XM2WAV BUILT_IN_SONG.xm CAPTURE PCM_BLOCKS
#        SOURCE_DIR WORK_DIR [SNOWFIELD_PACK [OPENMPT_RENDER SOUND_COMPARE REAL_SONG...]]
set -euo pipefail
web_dir=$1 xm2wav=$2 built_in=$3 capture=$4 pcm_blocks=$5 source_dir=$6 work_dir=$7 pack_tool=${8:-}
reference_tools=("${@:9}")
here=$(cd "$(dirname "$0")" && pwd)
song=$source_dir/tests/fuzz/corpus/typical.xm

# shellcheck source=browser_setup.sh
source "$here/browser_setup.sh"
browser_setup_tools || exit 1
for file in "$web_dir/index.html" "$web_dir/snowfield.js" "$web_dir/snowfield.wasm" "$web_dir/snowfield.pack" \
            "$xm2wav" "$built_in" "$capture" "$pcm_blocks" "$song" "${reference_tools[@]}"; do
  [ -e "$file" ] || { echo "missing: $file" >&2; exit 1; }
done

mkdir -p "$work_dir"
browser_setup_modules "$work_dir/npm"

# Longer than any recording the test makes.
"$xm2wav" "$built_in" "$work_dir/built_in.wav" --seconds 60 >"$work_dir/xm2wav.log" 2>&1
"$xm2wav" "$song" "$work_dir/song.wav" --seconds 60 >>"$work_dir/xm2wav.log" 2>&1
# Frame 2 is the boot screen at 0.5 s.
rm -rf "$work_dir/capture"
"$capture" --windowed --fps 4 --seconds 1 --frames-only --out "$work_dir/capture" >"$work_dir/capture.log" 2>&1

# shellcheck source=../support/pulse_server.sh
source "$here/../support/pulse_server.sh"
pulse_start "$work_dir/pulse" || exit 1
# In a condition, errexit leaves the functions' own failed commands alone.
trap 'pulse_stop || true' EXIT
export PULSE_SINK

export XM2WAV=$xm2wav  # the watched song test renders from an order
started=$(date +%s)
status=0
NODE_PATH=$modules/node_modules node "$here/web_song_test.js" "$web_dir" "$song" "$work_dir/song.wav" \
  "$built_in" "$work_dir/built_in.wav" "$work_dir/capture/frame_000002.png" "$pcm_blocks" "$source_dir" \
  "$work_dir" "$pack_tool" "${reference_tools[@]}" || status=$?
echo "browser test of a musician's files: $(($(date +%s) - started)) s"
exit $status
