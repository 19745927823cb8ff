#!/usr/bin/env bash
# Heard against shown, end to end: the real snowfield plays through a private
# sound server (null sink, its monitor recorded and stamped as it arrives)
# while ffmpeg grabs the middle of its window at 100 frames a second with
# wall-clock timestamps; av_offset then times every order change's flash
# against the moment its first sample left the sink. On PulseAudio and on
# PipeWire (the intro's own stream through pipewire-pulse, and SDL's pipewire
# driver), each at the server's default latency and with
# PULSE_LATENCY_MSEC=200 (a large device buffer or a Bluetooth headset),
# under openbox. The program's stderr must say once which clock the
# position uses, the one expected. About 22 s a run, six runs.
# Usage: av_offset.sh SNOWFIELD XM2WAV SONG.xm PCM_BLOCKS AV_OFFSET WORK_DIR
# Exit 0 = every offset within its bound, 1 = not (or a tool is missing).
set -u

snowfield=$1
xm2wav=$2
song=$3
pcm_blocks=$4
av_offset=$5
work_dir=$6
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"

# Order 1 begins 10.5 s into the song, and its look is searched for up to
# 3 s after it. Order 0's flash waits until the device has played some of
# the music, so it is held to the bound too.
SONG_SECONDS=15
TRIGGERS=0:flash,1:flash

require_tools Xvfb openbox xdotool xwininfo xprop ffmpeg pulseaudio pipewire wireplumber \
  pipewire-pulse dbus-daemon parec pactl
rm -rf "$work_dir"
mkdir -p "$work_dir"
trap desktop_cleanup EXIT
# Two rendering threads: the frame rate of a modest machine, not the whole host.
export LP_NUM_THREADS=2
start_x_server "$work_dir" 1024x768 || exit 1
start_window_manager "$work_dir" || exit 1
"$xm2wav" "$song" "$work_dir/render.wav" --seconds $((SONG_SECONDS + 5)) >"$work_dir/xm2wav.log" 2>&1 ||
  { say "FAIL: xm2wav could not render the song"; exit 1; }

grab_pid=
# measure NAME SETTINGS CLOCK: SETTINGS are the program's environment words,
# CLOCK a word of the line that says which clock the position uses.
measure() {
  local name=$1 settings=$2 clock=$3 dir=$work_dir/$1
  mkdir -p "$dir"
  STAMP_COMMAND="$pcm_blocks stamp $dir/recording.raw $dir/recording.stamps" pulse_record "$dir/recording.raw" ||
    { fail "$name: the recorder did not start"; return; }
  start_windowed "$name" "$settings" || { pulse_stop_recording; return; }
  local geometry=${main#* } size position x y
  size=${geometry%%+*}
  position=${geometry#*+}
  x=$((${position%%+*} + ${size%%x*} / 2 - 16))
  y=$((${position#*+} + ${size#*x} / 2 - 16))
  ffmpeg -nostdin -loglevel error -copyts -f x11grab -framerate 100 -video_size 32x32 \
    -i "$DISPLAY+$x,$y" -vf signalstats,metadata=print:file="$dir/grab.txt" -f null - \
    2>"$dir/ffmpeg.log" &
  grab_pid=$!
  # The music starts 3 s after the window shows; then the song's first orders.
  sleep $((3 + SONG_SECONDS))
  kill -INT "$grab_pid" 2>/dev/null
  wait "$grab_pid" 2>/dev/null
  grab_pid=
  tap Escape 0.2
  wait_exit "$name" 15
  pulse_stop_recording
  "$av_offset" "$song" "$work_dir/render.wav" "$dir/recording.raw" "$dir/recording.stamps" \
    "$dir/grab.txt" "$TRIGGERS" | sed "s/^/e2e: $name: /"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$name: heard and shown apart by more than the bound"
  local said
  said=$(grep "heard position" "$app_log")
  say "$name: ${said:-no line says which clock the position uses}"
  if [ "$(echo "$said" | grep -c .)" -ne 1 ] || ! echo "$said" | grep -q "$clock"; then
    fail "$name: the program did not say once that the position uses $clock"
  fi
}

# shellcheck source=../support/pulse_server.sh
. "$here/../support/pulse_server.sh"
pulse_start "$work_dir/pulse" || exit 1
measure pulseaudio_default "" "own stream"
measure pulseaudio_200ms "PULSE_LATENCY_MSEC=200" "own stream"
pulse_stop

# The same functions over PipeWire.
# shellcheck source=../support/pipewire_server.sh
. "$here/../support/pipewire_server.sh"
pulse_start "$work_dir/pipewire" || exit 1
measure pipewire_default "SDL_AUDIODRIVER=pulseaudio" "own stream on PulseAudio (on PipeWire"
measure pipewire_200ms "SDL_AUDIODRIVER=pulseaudio PULSE_LATENCY_MSEC=200" "own stream on PulseAudio (on PipeWire"
measure pipewire_sdl_default "SDL_AUDIODRIVER=pipewire" "SDL driver pipewire"
measure pipewire_sdl_200ms "SDL_AUDIODRIVER=pipewire PULSE_LATENCY_MSEC=200" "SDL driver pipewire"

finish
