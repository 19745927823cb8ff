# What the user's-song desktop scripts share (user_song_e2e.sh, watch_e2e.sh):
# the program run through a launcher, recorded from the sink with stamps,
# screenshots, ERROR boxes answered, and pcm_blocks' summary values.
# Sourced after desktop.sh and pulse_server.sh; uses work_dir and pcm_blocks.
#
#   make_launcher NAME PROGRAM ARG...  sets snowfield, for start_windowed
#   start_recorded NAME PROGRAM ARG... the sink recorded (NAME.raw, .stamps)
#                                      and the program started; sets window
#                                      and started, false after a fail line
#   dismiss_error_box SECONDS FILE     in the background (box_pid): Return
#                                      on the first ERROR box, after a
#                                      screenshot into FILE (its ID in FILE.id)
#   run_past_error_box NAME PLAY PROGRAM ARG...
#                                      an ERROR box (NAME-box.png) answered,
#                                      then PLAY s of what plays and Escape
#   shot ID FILE, value NAME           a window's PNG; a word of $summary

shot() { xwd -silent -id "$1" 2>/dev/null | convert xwd:- "$2" 2>/dev/null; }

value() { echo "$summary" | sed -nE "s/.* $1=([0-9-]+).*/\\1/p"; }

# The program and its arguments for desktop.sh's start_windowed.
make_launcher() {
  local launcher=$work_dir/run-$1
  shift
  { echo '#!/bin/sh'; printf 'exec'; printf ' %q' "$@"; echo; } >"$launcher"
  chmod +x "$launcher"
  snowfield=$launcher
}

start_recorded() {
  local name=$1
  shift
  make_launcher "$name" "$@"
  STAMP_COMMAND="$pcm_blocks stamp $work_dir/$name.raw $work_dir/$name.stamps" pulse_record "$work_dir/$name.raw" ||
    { fail "$name: cannot record"; return 1; }
  start_windowed "$name" "SDL_AUDIODRIVER=pulseaudio" || { pulse_stop_recording; return 1; }
  window=${main%% *}
  started=$(now)
}

box_pid=
dismiss_error_box() {
  local seconds=$1 file=$2
  (
    for _ in $(seq $((seconds * 20))); do
      box=$(xwininfo -root -tree 2>/dev/null | grep -F '"ERROR"' | awk '{ print $1 }' | head -1)
      if [ -n "$box" ]; then
        echo "$box" >"$file.id"
        sleep 0.5
        shot "$box" "$file"
        xdotool key --window "$box" Return
        exit 0
      fi
      sleep 0.05
    done
  ) &
  box_pid=$!
}

run_past_error_box() {
  local name=$1 play=$2
  shift 2
  dismiss_error_box 10 "$work_dir/$name-box.png"
  if start_recorded "$name" "$@"; then
    sleep "$play"
    tap Escape 0.2
    wait_exit "$name" 15
  fi
  pulse_stop_recording
  wait "$box_pid" 2>/dev/null
  box_pid=
  if [ -s "$work_dir/$name-box.png.id" ]; then say "$name: an ERROR box before the question"; else fail "$name: no ERROR box"; fi
}
