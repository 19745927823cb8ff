#!/usr/bin/env bash
# The real snowfield on a desktop as users have one. First under openbox with
# its sound through a private sound server (PulseAudio or PipeWire, as the
# last argument says): the window centred on the screen;
# Space to the window manager's full screen (_NET_WM_STATE_FULLSCREEN at the
# screen's size) and back, twice, each state holding (no toggle loop) and the
# window back where it was; Escape; and the sound recorded from the sink's
# monitor, as a listener heard it, against xm2wav's render (check_heard in
# desktop.sh). Then a machine without a GPU: 1920 x 1080 full screen on one
# software-rendering thread, where frames come slower than 50 ms and a 50 ms
# tap of Escape must still end the program.
# Usage: desktop_e2e.sh SNOWFIELD XM2WAV SONG.xm PCM_BLOCKS WORK_DIR pulse|pipewire
# Exit 0 = passed, 1 = failed (a missing tool fails too).
set -u

snowfield=$1
xm2wav=$2
song=$3
pcm_blocks=$4
work_dir=$5
server=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
# The sound server's helper has the same functions whichever it is.
case $server in
  pulse) server_tools="pulseaudio parec pactl" ;;
  pipewire) server_tools="pipewire wireplumber pipewire-pulse dbus-daemon parec pactl" ;;
  *) say "FAIL: the sound server must be pulse or pipewire, not '$server'"; exit 1 ;;
esac
[ -f "$here/../support/${server}_server.sh" ] ||
  { say "FAIL: tests/support/${server}_server.sh does not exist"; exit 1; }
# shellcheck source=../support/pulse_server.sh
. "$here/../support/${server}_server.sh"

# shellcheck disable=SC2086 # the server's tools, a word each
require_tools Xvfb openbox xdotool xwininfo xprop ffmpeg $server_tools
rm -rf "$work_dir"
mkdir -p "$work_dir"
trap desktop_cleanup EXIT

full_screen_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -c _NET_WM_STATE_FULLSCREEN; }

# A state must hold: the same window line now and after a second and a half
# (the toggle loop flipped about twice a second).
holds() {
  local pattern=$1 line
  sleep 1.5
  line=$(titled_windows | grep -E "$pattern" | head -1)
  [ -n "$line" ]
}

# --- Under openbox, with PulseAudio -----------------------------------------
export LP_NUM_THREADS=2
start_x_server "$work_dir" 1024x768 || exit 1
start_window_manager "$work_dir" || exit 1
pulse_start "$work_dir/pulse" || exit 1
STAMP_COMMAND="$pcm_blocks stamp $work_dir/played.raw $work_dir/played.stamps" \
  pulse_record "$work_dir/played.raw" || exit 1
if start_windowed openbox "SDL_AUDIODRIVER=pulseaudio"; then
  # Where the window is once openbox has framed it (it sets the frame's
  # extents on the windows it manages).
  for _ in $(seq 100); do
    xprop -id "${main%% *}" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
    sleep 0.05
  done
  main=$(titled_windows | grep -F "${main%% *} ")
  placed=${main#* }
  say "openbox: window $placed"
  # Centred: the frame's outer corner where the centred 800 x 500 box's is,
  # so the client area lies within a frame's width of that box.
  x=${placed#*+}; y=${x#*+}; x=${x%%+*}
  { [ "$x" -ge 112 ] && [ "$x" -le 132 ] && [ "$y" -ge 134 ] && [ "$y" -le 174 ]; } ||
    fail "openbox: the window is not centred on the screen ($placed)"
  sleep 5  # into the music
  toggles=()
  for pass in 1 2; do
    toggles+=("$(now)")
    tap space 0.2
    if full=$(wait_window " 1024x768\\+0\\+0" 10); then
      state=$(full_screen_state "${full%% *}")
      say "openbox: Space $pass: full screen $full, _NET_WM_STATE_FULLSCREEN $state"
      [ "$state" -eq 1 ] || fail "openbox: the window manager does not know the window is full screen"
      holds " 1024x768\\+0\\+0" || fail "openbox: full screen did not hold (a toggle loop)"
    else
      fail "openbox: Space $pass did not go full screen at 1024 x 768"
    fi
    toggles+=("$(now)")
    tap space 0.2
    if back=$(wait_window " ${placed//+/\\+}\$" 10); then
      say "openbox: Space $pass: back to $back"
      holds " ${placed//+/\\+}\$" || fail "openbox: the window did not stay put"
    else
      fail "openbox: Space $pass did not come back to the window at $placed ($(titled_windows | tr '\n' ' '))"
    fi
  done
  end_at=$(now)
  tap Escape 0.2
  wait_exit openbox 15
  pulse_stop_recording
  "$xm2wav" "$song" "$work_dir/render.wav" --seconds 40 >"$work_dir/xm2wav.log" 2>&1 ||
    fail "xm2wav could not render the song"
  check_heard "openbox ($server)" "$work_dir/played.raw" "$work_dir/render.wav" "$work_dir/played.stamps" \
    "$end_at" "${toggles[@]}"
  summary=$(grep '^summary' "$work_dir/played.raw.compare.txt")
  value() { echo "$summary" | sed -nE "s/.* $1=([0-9-]+).*/\\1/p"; }
  # All of it the render in order, and at least 8 s of it (the window went
  # full screen and back twice meanwhile).
  [ "$(value in_order)" -ge 400 ] 2>/dev/null || fail "openbox: less than 8 s of the song was heard in order"
  [ "$(value realignments)" = 0 ] && [ "$(value stale)" = 0 ] && [ "$(value foreign)" = 0 ] ||
    fail "openbox: the sound played through PulseAudio is not the render in order"
fi
pulse_stop
desktop_cleanup

# --- Slow frames: no GPU, 1920 x 1080, one thread -----------------------------
export LP_NUM_THREADS=1
start_x_server "$work_dir" 1920x1080 || exit 1
if start_windowed slow "SDL_AUDIODRIVER=dummy" Return; then
  # A slow machine may take a while to make a window of that size.
  if full=$(wait_window " 1920x1080\\+0\\+0" 30); then
    sleep 5  # the music's heavier looks
    # The frame rate, from how often the middle of the picture changes.
    ffmpeg -nostdin -loglevel error -f x11grab -framerate 50 -video_size 32x32 -t 3 \
      -i "$DISPLAY+944,524" -vf signalstats,metadata=print:file="$work_dir/slow_grab.txt" -f null - \
      2>"$work_dir/slow_ffmpeg.log"
    frames=$(grep -o 'YAVG=[0-9.]*' "$work_dir/slow_grab.txt" | uniq | wc -l)
    say "slow: $frames frames in 3 s at 1920 x 1080 (about $((frames / 3)) a second)"
    # The tap proves that a key shorter than a frame is seen only if the
    # frames are longer than the tap: fewer than 60 in 3 s. The noise look
    # changes the middle of the picture with every frame, so none is missed
    # in the count.
    if [ "$frames" -lt 2 ]; then
      fail "slow: the grab saw $frames frames in 3 s: no frame rate ($(tail -2 "$work_dir/slow_ffmpeg.log" | tr '\n' ' '))"
    elif [ "$frames" -ge 60 ]; then
      fail "slow: $frames frames in 3 s, faster than one per 50 ms: the 50 ms tap proves nothing here"
    fi
    tap Escape 0.05
    wait_exit "slow: a 50 ms tap of Escape" 20
  else
    kill -0 "$app_pid" 2>/dev/null && alive=running || alive=ended
    fail "slow: no 1920 x 1080 full screen after answering Yes (program $alive; windows: $(xwininfo -root -tree 2>&1 | grep -oE '"[^"]*".*|[Ee]rror.*' | tr '\n' ' '); X server: $(tail -3 "$work_dir/xvfb.log" | tr '\n' ' '))"
    stop_app
  fi
fi

finish
