#!/usr/bin/env bash
# The web build's figures: the page's transfer size, time to the first frame
# and frames per second in headless Chromium (page_bench.js); its sound and
# picture against a private PulseAudio's sink, windowed and full screen, on
# the machine as it is and with seven busy loops beside it (sound_bench.js);
# then the mixer benchmark in wasm (as the page has it, and with wasm SIMD)
# beside the native build's, with the ratios. Prints figures only.
# Usage: bench/web/web_bench.sh [WEB_BUILD_DIR [NATIVE_MIXER_BENCH]]
#   defaults: build/web and build/release/bench/mixer/mixer_bench; builds the
#   wasm mixer benchmarks in WEB_BUILD_DIR first
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
web_build=${1:-$root/build/web}
native=${2:-$root/build/release/bench/mixer/mixer_bench}
for file in "$web_build/web/index.html" "$native"; do
  [ -e "$file" ] || { echo "missing: $file (cmake --build --preset web; the release build's mixer_bench)" >&2; exit 1; }
done
cmake --build "$web_build" --target mixer_bench_scalar mixer_bench_simd >/dev/null

# shellcheck source=../../tests/web/browser_setup.sh
source "$root/tests/web/browser_setup.sh"
browser_setup_modules "$web_build/bench/web/npm"

echo "--- the page in headless Chromium (llvmpipe)"
NODE_PATH=$modules/node_modules node "$root/bench/web/page_bench.js" "$web_build/web"

echo "--- its sound at a PulseAudio sink, and its picture against it"
work=$web_build/bench/web/sound
mkdir -p "$work"
tools=$web_build/host-tools
"$tools/tools/xm2wav/xm2wav" "$web_build/assets/generated/snowfield.xm" "$work/render.wav" --seconds 40 >/dev/null
# shellcheck source=../../tests/support/pulse_server.sh
. "$root/tests/support/pulse_server.sh"
busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; done
  busy_pids=()
}
trap 'stop_busy; pulse_stop || true' EXIT
pulse_start "$work/pulse"
export PULSE_SINK
sound_bench() {
  NODE_PATH=$modules/node_modules node "$root/bench/web/sound_bench.js" "$web_build/web" "$work/render.wav" \
    "$tools/tests/support/pcm_blocks/pcm_blocks" "$work" "$1"
}
sound_bench "as it is (load $(cut -d' ' -f1 /proc/loadavg))"
for _ in 1 2 3 4 5 6 7; do
  bash -c 'while :; do :; done' &
  busy_pids+=($!)
done
sound_bench "seven busy loops"
stop_busy

# Each mixer takes the fastest of three runs: shared machines wander.
song_speed() {
  local best=0 speed
  for _ in 1 2 3; do
    speed=$("$@" | awk '/x real time \(peak/ { for (i = 1; i <= NF; ++i) if ($i == "x") print $(i - 1) }')
    best=$(awk -v a="$best" -v b="$speed" 'BEGIN { print (b > a) ? b : a }')
  done
  echo "$best"
}
voice_ns() {
  "$@" | awk '/64 steady voices/ { print $5 }'
}
echo "--- the mixer: the 32-channel stress song, times real time (fastest of 3)"
native_speed=$(song_speed "$native")
scalar_speed=$(song_speed node "$web_build/bench/web/mixer_bench_scalar.js")
simd_speed=$(song_speed node "$web_build/bench/web/mixer_bench_simd.js")
printf 'native %-28s %8.1f x real time, %s ns per voice frame\n' "($(uname -m))" "$native_speed" "$(voice_ns "$native")"
printf 'wasm as in the page            %8.1f x real time, %s ns per voice frame: native is %.2f x faster\n' \
  "$scalar_speed" "$(voice_ns node "$web_build/bench/web/mixer_bench_scalar.js")" \
  "$(awk -v a="$native_speed" -v b="$scalar_speed" 'BEGIN { print a / b }')"
printf 'wasm with SIMD                 %8.1f x real time, %s ns per voice frame: native is %.2f x faster\n' \
  "$simd_speed" "$(voice_ns node "$web_build/bench/web/mixer_bench_simd.js")" \
  "$(awk -v a="$native_speed" -v b="$simd_speed" 'BEGIN { print a / b }')"
