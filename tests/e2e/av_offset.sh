#!/usr/bin/env bash
# Heard against shown, end to end: the real snowfield plays through a private
# PulseAudio (null sink, its monitor recorded and stamped as it arrives) while
# ffmpeg grabs the middle of its window at 100 frames a second with wall-clock
# timestamps; av_offset then times every order change's flash against the
# moment its first sample left the sink. Run once at the server's default
# latency and once with PULSE_LATENCY_MSEC=200 (a large device buffer or a
# Bluetooth headset), under openbox.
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
# shellcheck source=../support/pulse_server.sh
. "$here/../support/pulse_server.sh"
# shellcheck source=desktop.sh
. "$here/desktop.sh"

# Order 1 begins 10.5 s into the song. Order 0's flash waits until the
# device has played some of the music, so it is held to the bound too.
SONG_SECONDS=13
TRIGGERS=0:flash,1:flash

for tool in Xvfb openbox xdotool xwininfo xprop ffmpeg pulseaudio parec pactl; do
  command -v "$tool" >/dev/null 2>&1 || { say "FAIL: $tool is not installed"; exit 1; }
done
rm -rf "$work_dir"
mkdir -p "$work_dir"
trap desktop_cleanup EXIT
# Two rendering threads: the frame rate of a modest machine, not the whole host.
export LP_NUM_THREADS=2
start_x_server "$work_dir" 1024x768 || exit 1
start_window_manager "$work_dir" || exit 1
pulse_start "$work_dir/pulse" || exit 1
"$xm2wav" "$song" "$work_dir/render.wav" --seconds $((SONG_SECONDS + 5)) >"$work_dir/xm2wav.log" 2>&1 ||
  { say "FAIL: xm2wav could not render the song"; exit 1; }

grab_pid=
measure() {
  local name=$1 latency=$2 dir=$work_dir/$1
  mkdir -p "$dir"
  STAMP_COMMAND="$pcm_blocks stamp $dir/recording.raw $dir/recording.stamps" pulse_record "$dir/recording.raw" ||
    { fail "$name: the recorder did not start"; return; }
  start_windowed "$name" "SDL_AUDIODRIVER=pulseaudio $latency" || { pulse_stop_recording; return; }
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
}

measure default_latency ""
measure latency_200ms "PULSE_LATENCY_MSEC=200"

finish
