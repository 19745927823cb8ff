#!/usr/bin/env bash
# The wave-out's play position against what a listener hears: wave_out_ramp
# plays a ramp through a private PulseAudio (null sink) while its monitor is
# recorded and stamped as it arrives; pcm_blocks offset then says how far the
# position ran ahead of the frame being heard at each reading. Run at the
# server's default latency and with PULSE_LATENCY_MSEC=200: the median must
# be within 20 ms of the ear, no reading more than 20 ms behind it nor more
# than 30 ms ahead (the recording's own delay makes the position look a few
# ms ahead), and the position must move between callbacks.
# Usage: wave_out_pulse.sh WAVE_OUT_RAMP PCM_BLOCKS WORK_DIR
# Exit 0 = within, 1 = not (or a tool is missing).
set -u

ramp=$1
pcm_blocks=$2
work_dir=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/pulse_server.sh
. "$here/../support/pulse_server.sh"

for tool in pulseaudio parec pactl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
rm -rf "$work_dir"
mkdir -p "$work_dir"
trap pulse_stop EXIT
pulse_start "$work_dir/pulse" || exit 1

failures=0
measure() {
  local name=$1 latency=$2 dir=$work_dir/$1
  mkdir -p "$dir"
  STAMP_COMMAND="$pcm_blocks stamp $dir/recording.raw $dir/recording.stamps" pulse_record "$dir/recording.raw" ||
    { echo "FAIL: $name: the recorder did not start"; failures=$((failures + 1)); return; }
  # shellcheck disable=SC2086  # the setting comes as a word
  env SDL_AUDIODRIVER=pulseaudio $latency "$ramp" "$dir/positions.txt" 4 ||
    { echo "FAIL: $name: the ramp did not play"; failures=$((failures + 1)); pulse_stop_recording; return; }
  pulse_stop_recording
  "$pcm_blocks" offset "$dir/recording.raw" "$dir/recording.stamps" "$dir/positions.txt" >"$dir/offset.txt"
  sed "s/^/$name: /" "$dir/offset.txt"
  local summary median low high readings distinct
  summary=$(grep '^summary' "$dir/offset.txt")
  median=$(echo "$summary" | sed -nE 's/.*offset_ms_median=([-0-9.]+).*/\1/p')
  low=$(echo "$summary" | sed -nE 's/.*offset_ms_min=([-0-9.]+).*/\1/p')
  high=$(echo "$summary" | sed -nE 's/.*offset_ms_max=([-0-9.]+).*/\1/p')
  # Smooth: once the sound is heard, nearly every reading (2 ms apart) finds
  # a new position, where one that moved once a callback would repeat for
  # 23 ms. (It stays 0 until then: the server takes a while to start.)
  readings=$(awk '$2 != 0' "$dir/positions.txt" | wc -l)
  distinct=$(awk '$2 != 0 { print $2 }' "$dir/positions.txt" | uniq | wc -l)
  echo "$name: $distinct distinct positions in $readings readings"
  if [ -z "$median" ] || ! awk -v m="$median" -v l="$low" -v h="$high" \
      'BEGIN { exit !(m >= -20 && m <= 20 && l >= -20 && h <= 30) }'; then
    echo "FAIL: $name: the position is not within 20 ms of the ear ($summary)"
    failures=$((failures + 1))
  fi
  if [ $((distinct * 2)) -lt "$readings" ]; then
    echo "FAIL: $name: the position moves in steps, not with the clock"
    failures=$((failures + 1))
  fi
}

measure default_latency ""
measure latency_200ms PULSE_LATENCY_MSEC=200
[ "$failures" -eq 0 ] && echo passed
[ "$failures" -eq 0 ]
