#!/usr/bin/env bash
# The wave-out's play position against what a listener hears: wave_out_ramp
# plays a ramp through a private sound server (null sink) while its monitor is
# recorded and stamped as it arrives; pcm_blocks offset then says how far the
# position ran ahead of the frame being heard at each reading. On PulseAudio
# and on PipeWire (through pipewire-pulse, the intro's own stream; and through
# SDL's pipewire driver), each at the server's default latency and with
# PULSE_LATENCY_MSEC=200: the median must be within 20 ms of the ear, no
# reading more than 20 ms behind it nor more than 30 ms ahead (the
# recording's own delay makes the position look a few ms ahead), the
# position must move between callbacks, and the program must say once which
# clock it used, the one expected. Then, with SDL given a list of drivers
# that names pulseaudio (the own stream), the position must move again soon
# after a reset, on both servers. And on PulseAudio a stream that runs dry: the position
# must reach all that was handed over, and stderr must say the stream ran
# dry (once it said the server reports no latency, and held the position a
# buffer short).
# Usage: wave_out_pulse.sh WAVE_OUT_RAMP PCM_BLOCKS WORK_DIR
# Exit 0 = within, 1 = not (or a tool is missing).
set -u

ramp=$1
pcm_blocks=$2
work_dir=$3
here=$(cd "$(dirname "$0")" && pwd)

for tool in pulseaudio pipewire wireplumber pipewire-pulse dbus-daemon parec pactl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
rm -rf "$work_dir"
mkdir -p "$work_dir"
trap 'pulse_stop 2>/dev/null' EXIT

failures=0
# measure NAME SETTINGS CLOCK: SETTINGS are the environment's words for the
# ramp, CLOCK a word of the line that says which clock the position uses.
measure() {
  local name=$1 settings=$2 clock=$3 dir=$work_dir/$1
  mkdir -p "$dir"
  STAMP_COMMAND="$pcm_blocks stamp $dir/recording.raw $dir/recording.stamps" pulse_record "$dir/recording.raw" ||
    { echo "FAIL: $name: the recorder did not start"; failures=$((failures + 1)); return; }
  # shellcheck disable=SC2086  # the settings come as words
  env $settings "$ramp" "$dir/positions.txt" 4 2>"$dir/stderr.txt" ||
    { echo "FAIL: $name: the ramp did not play: $(head -3 "$dir/stderr.txt")"; failures=$((failures + 1)); pulse_stop_recording; return; }
  pulse_stop_recording
  local said
  said=$(grep -c "heard position" "$dir/stderr.txt")
  sed "s/^/$name: /" "$dir/stderr.txt"
  if [ "$said" -ne 1 ] || ! grep "heard position" "$dir/stderr.txt" | grep -q "$clock"; then
    echo "FAIL: $name: the program did not say once that the position uses $clock"
    failures=$((failures + 1))
  fi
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

# after_reset NAME: the ramp with SDL given a list, reset 1.5 s in; the
# position must be moving again within 0.3 s of the reset, where a latency
# probe on SDL's own pulseaudio driver once held it pending for good.
after_reset() {
  local name=$1 dir=$work_dir/$1
  mkdir -p "$dir"
  env SDL_AUDIODRIVER=pulseaudio,dummy "$ramp" "$dir/positions.txt" 3 1.5 2>"$dir/stderr.txt" ||
    { echo "FAIL: $name: the ramp did not play: $(head -3 "$dir/stderr.txt")"; failures=$((failures + 1)); return; }
  local moved
  moved=$(awk '$1 == "#" && $2 == "reset" { reset = $3; next }
               reset && $2 > 0 { printf "%.3f", ($1 - reset) / 1e6; exit }' "$dir/positions.txt")
  echo "$name: $(grep "heard position" "$dir/stderr.txt"); moving again ${moved:-never} s after the reset"
  if [ -z "$moved" ] || ! awk -v m="$moved" 'BEGIN { exit !(m < 0.3) }'; then
    echo "FAIL: $name: the position held after the reset"
    failures=$((failures + 1))
  fi
}

# run_dry NAME: no header written after 1.5 s of a 3 s run.
run_dry() {
  local name=$1 dir=$work_dir/$1 written last
  mkdir -p "$dir"
  "$ramp" "$dir/positions.txt" 3 dry 1.5 2>"$dir/stderr.txt" ||
    { echo "FAIL: $name: the ramp did not play: $(head -3 "$dir/stderr.txt")"; failures=$((failures + 1)); return; }
  written=$(awk '$1 == "#" && $2 == "written" { print $3 }' "$dir/positions.txt")
  last=$(awk '$1 != "#" { p = $2 } END { print p }' "$dir/positions.txt")
  echo "$name: $written bytes handed over, the last position $last; $(grep -c 'ran dry' "$dir/stderr.txt") line(s) say the stream ran dry"
  if [ -z "$written" ] || [ "$last" != "$written" ]; then
    echo "FAIL: $name: the position of a stream that ran dry is not all that was handed over"
    failures=$((failures + 1))
  fi
  if ! grep -q "ran dry" "$dir/stderr.txt" || grep -q "reports no latency" "$dir/stderr.txt"; then
    echo "FAIL: $name: stderr does not say the stream ran dry ($(grep 'heard position' "$dir/stderr.txt" | tr '\n' '|'))"
    failures=$((failures + 1))
  fi
}

# shellcheck source=../support/pulse_server.sh
. "$here/../support/pulse_server.sh"
pulse_start "$work_dir/pulse" || exit 1
measure pulseaudio_default "SDL_AUDIODRIVER=" "own stream"
measure pulseaudio_200ms "PULSE_LATENCY_MSEC=200" "own stream"
after_reset pulseaudio_sdl_pulse_reset
run_dry pulseaudio_dry
pulse_stop

# The same functions over PipeWire.
# shellcheck source=../support/pipewire_server.sh
. "$here/../support/pipewire_server.sh"
pulse_start "$work_dir/pipewire" || exit 1
measure pipewire_default "SDL_AUDIODRIVER=pulseaudio" "own stream on PulseAudio (on PipeWire"
measure pipewire_200ms "SDL_AUDIODRIVER=pulseaudio PULSE_LATENCY_MSEC=200" "own stream on PulseAudio (on PipeWire"
measure pipewire_sdl_default "SDL_AUDIODRIVER=pipewire" "SDL driver pipewire"
measure pipewire_sdl_200ms "SDL_AUDIODRIVER=pipewire PULSE_LATENCY_MSEC=200" "SDL driver pipewire"
after_reset pipewire_sdl_pulse_reset
# Not run dry here: pipewire-pulse plays a stream only in whole quanta, and
# holds the last part of one (136 frames here) unplayed until more comes;
# its answers say so (read 544 bytes short of written, 2.7 ms latency), and
# the position rightly stays that far short.
pulse_stop
[ "$failures" -eq 0 ] && echo passed
[ "$failures" -eq 0 ]
