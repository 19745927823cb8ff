#!/usr/bin/env bash
# The real snowfield while its sound server fails under it, as servers do on
# a desktop. On a private PulseAudio: the server stopped for 5 s (SIGSTOP,
# SIGCONT) while order 1 begins, then killed (kill -9) while the last order
# begins and a new one started on the same runtime folder 3 s later, then
# killed again and Escape pressed with no server at all. With
# PULSE_LATENCY_MSEC=2500 (more than the 2 s ring): the song with no stretch
# repeated, the cap said once, then the server stopped and Escape pressed
# 0.2 s into it. On a private PipeWire: the whole server restarted mid-show.
# After each fault the sink's recording must be the song in order (no block
# repeated, none stale, nothing that is not the render), resumed where the
# wall clock says (the position goes on by it while no server answers); the
# looks must come when the wall clock says (order 1's flash, the last order's
# red ground, both during an outage); Escape must end the program, exit code
# 0, within 0.5 s; stderr must say once what happened and that the sound
# plays again. About 75 s.
# Usage: sound_server_faults.sh SNOWFIELD XM2WAV SONG.xm PCM_BLOCKS WORK_DIR
# Exit 0 = passed, 1 = failed (a missing tool fails too).
set -u

snowfield=$1
xm2wav=$2
song=$3
pcm_blocks=$4
work_dir=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
# shellcheck source=../support/screen_looks.sh
. "$here/../support/screen_looks.sh"

require_tools Xvfb xdotool xwininfo ffmpeg pulseaudio pipewire wireplumber pipewire-pulse dbus-daemon parec pactl
rm -rf "$work_dir"
mkdir -p "$work_dir"
# The servers' runtime folders hold Unix sockets, whose paths must stay short.
server_dir=$(mktemp -d /tmp/snowfield-faults.XXXXXX)
cleanup() {
  [ -n "${capture_pid:-}" ] && kill -INT "$capture_pid" 2>/dev/null && wait "$capture_pid" 2>/dev/null
  desktop_cleanup
  rm -rf "$server_dir"
}
trap cleanup EXIT

RATE=44100
# Where each order begins in the song (128 rows of 3612 frames each for
# orders 0 and 1): order 1's flash, and order 2's red ground.
ORDER_1_FRAME=462336
ORDER_2_FRAME=924672
# How far a look or the resumed sound may be from where the wall clock puts
# it: the server's own start-up, and the 0.4 s a stopped server is given
# before the wall clock takes over (the position holds meanwhile).
LOOK_SLACK=0.6
RESUME_SLACK=0.3

"$xm2wav" "$song" "$work_dir/render.wav" --seconds 45 >"$work_dir/xm2wav.log" 2>&1 ||
  { say "FAIL: xm2wav could not render the song"; exit 1; }

export LP_NUM_THREADS=2
start_x_server "$work_dir" 1024x768 || exit 1

value() { echo "$2" | sed -nE "s/.* $1=([0-9-]+).*/\\1/p"; }

# compare NAME: the recording NAME.raw against the render, printing the
# summary; extra arguments go to pcm_blocks.
compare() {
  local name=$1
  shift
  "$pcm_blocks" compare "$work_dir/$name.raw" "$work_dir/render.wav" --stamps "$work_dir/$name.stamps" "$@" \
    >"$work_dir/$name.compare.txt" 2>&1 || { fail "$name: pcm_blocks could not compare"; return 1; }
  summary=$(grep '^summary' "$work_dir/$name.compare.txt")
  say "$name: sound: $summary"
}

# The song frame heard at Unix time T in the last comparison, or nothing.
song_at() {
  awk -v t="$(printf '%.6f' "$1"):" '$1 == "song" && $5 == t && /song frame/ { print $NF }' \
    "$work_dir/$2.compare.txt"
}

# A recording made across an outage: the song in order but for jumps forward
# (what played while no server did is not heard again) and the silence the
# sink played while its server was stopped, never a jump back, and at least
# MIN blocks of it.
# Orders 0 and 1 of the song sound the same, so sound that resumes in order 1
# may first be matched in order 0 (a jump back) and a few blocks later moved
# on by exactly an order (a jump forward): that pair is one jump, from where
# the first left off to where the second lands. The frames the merged jumps
# go back, summed.
jumped_back() {
  awk -v order=$ORDER_1_FRAME '/^realigned at/ {
      match($0, /reference [0-9]+ -> [0-9]+/); split(substr($0, RSTART, RLENGTH), r, /[ >-]+/)
      n++; e[n] = r[2]; f[n] = r[3] }
    END { back = 0
      for (i = 1; i <= n; i++) {
        if (f[i] < e[i] && i < n && f[i + 1] - e[i + 1] == order && f[i + 1] - (e[i + 1] - f[i]) >= e[i]) { i++; continue }
        if (f[i] < e[i]) back += e[i] - f[i] }
      print back }' "$work_dir/$1.compare.txt"
}

check_jumps_forward() {
  local name=$1 min=$2
  [ "$(value in_order "$summary")" -ge "$min" ] 2>/dev/null ||
    fail "$name: less than $min blocks of the song were heard in order"
  { [ "$(jumped_back "$3")" = 0 ] && [ "$(value stale "$summary")" = 0 ] &&
    [ "$(value foreign "$summary")" = 0 ]; } || {
    fail "$name: the sound is not the song in order with jumps forward only"
    grep -E '^(realigned|silence put in|stale|not the reference)' "$work_dir/$3.compare.txt" | head -4 | sed "s/^/e2e: $name:   /"
  }
}

# A recording begun after a restart: the first block is where the song
# resumed (pcm_blocks counts that as a jump from the song's start); no jump
# after it.
check_in_order() {
  local name=$1 min=$2
  check_jumps_forward "$name" "$min" "$3"
  [ "$(value gaps "$summary")" = 0 ] || fail "$name: silence was put in"
  [ "$(grep '^realigned' "$work_dir/$3.compare.txt" | grep -vc ', block 0)')" = 0 ] ||
    fail "$name: the sound jumps after it resumed"
}

# The song frame heard at T in recording NAME against where the wall clock
# puts it: ORIGIN is the Unix time of song frame 0 on that clock.
check_resumed() {
  local name=$1 t=$2 origin=$3 heard
  heard=$(song_at "$t" "$name")
  if [ -z "$heard" ]; then
    fail "$name: the song was not playing at $t ($(grep -F "$(printf '%.6f' "$t")" "$work_dir/$name.compare.txt" | head -1))"
    return
  fi
  # Orders 0 and 1 sound the same: a frame of order 0 may be order 1's.
  awk -v h="$heard" -v t="$t" -v o="$origin" -v r=$RATE -v s=$RESUME_SLACK -v n="$name" -v order=$ORDER_1_FRAME \
    'BEGIN { if (h < order && (t - o) * r >= order) h += order; d = h / r - (t - o); printf "e2e: %s: song frame %d heard, %+.3f s from the wall clock\n", n, h, d
      exit !(d >= -s && d <= s) }' || fail "$name: the sound did not go on where the wall clock says"
}

# The Unix time of song frame 0, from what recording NAME heard at T.
origin_of() {
  local heard
  compare "$1" --song-at-time "$2" >/dev/null
  heard=$(song_at "$2" "$1")
  [ -n "$heard" ] && awk -v h="$heard" -v t="$2" -v r=$RATE 'BEGIN { printf "%.6f", t - h / r }'
}

# The look KIND (flash or red) for the order that begins at FRAME, against
# when the wall clock from ORIGIN says it is heard.
check_look() {
  local events=$1 kind=$2 frame=$3 origin=$4 what=$5
  local due shown
  due=$(awk -v o="$origin" -v f="$frame" -v r=$RATE 'BEGIN { printf "%.6f", o + f / r }')
  shown=$(echo "$events" | awk -v k="$kind" -v d="$due" -v s=$LOOK_SLACK '$1 == k && $2 >= d - s { print $2; exit }')
  if [ -z "$shown" ]; then
    fail "$what: no $kind look after $due (the looks stopped following the song)"
    return
  fi
  awk -v a="$shown" -v d="$due" -v s=$LOOK_SLACK -v w="$what" \
    'BEGIN { x = a - d; printf "e2e: %s: %+.3f s from when the wall clock says\n", w, x; exit !(x <= s) }' ||
    fail "$what: the look came late"
}

# Escape, timed from the key going down to the end of the program (a direct
# child, so `wait` sees the end itself); must be under half a second.
escape_within() {
  local name=$1 started ended code guard
  started=$(now)
  xdotool keydown Escape
  (sleep 0.1; xdotool keyup Escape) &
  (sleep 10; kill -KILL "$app_pid" 2>/dev/null) &
  guard=$!
  wait "$app_pid"
  code=$?
  ended=$(now)
  kill "$guard" 2>/dev/null
  wait "$guard" 2>/dev/null
  app_pid=
  awk -v a="$started" -v b="$ended" -v n="$name" -v c=$code \
    'BEGIN { printf "e2e: %s: Escape ended the program in %.3f s, exit code %d\n", n, b - a, c; exit !(b - a < 0.5 && c == 0) }' ||
    fail "$name: Escape did not end the program within 0.5 s with exit code 0"
}

# stderr says each thing once: COUNT lines that match PATTERN.
said() {
  local name=$1 count=$2 pattern=$3 n
  n=$(grep -c -- "$pattern" "$app_log")
  [ "$n" -eq "$count" ] || fail "$name: stderr says '$pattern' $n times, not $count ($(grep -F 'sound:' "$app_log" | tr '\n' '|'))"
}

record() { STAMP_COMMAND="$pcm_blocks stamp $work_dir/$1.raw $work_dir/$1.stamps" pulse_record "$work_dir/$1.raw"; }

# The Unix time at which the music has played SECONDS, from ORIGIN.
music_at() { awk -v o="$1" -v s="$2" 'BEGIN { printf "%.6f", o + s }'; }
sleep_until() { local d; d=$(awk -v t="$1" -v n="$(now)" 'BEGIN { d = t - n; printf "%.3f", (d > 0 ? d : 0) }'); sleep "$d"; }

# --- PulseAudio: stopped, killed, killed at the exit --------------------------
# shellcheck source=../support/pulse_server.sh
. "$here/../support/pulse_server.sh"
pulse_start "$server_dir/pulse" || exit 1
record stopped || exit 1
if start_windowed pulse "SDL_AUDIODRIVER="; then
  line=${main#* }
  x=${line#*+}; y=${x#*+}; x=${x%%+*}
  start_capture $((x + 400 - 32)) $((y + 250 - 32)) "$work_dir/pulse-screen.txt" 40
  sleep 6.5  # the boot screen and into the music
  # The recorder's stamps reach their file in pieces of about a second.
  t=$(now)
  origin=$(origin_of stopped "$(awk -v t="$t" 'BEGIN { printf "%.6f", t - 2 }')")
  if [ -z "$origin" ]; then
    fail "pulse: no music heard 5 s after the start"
  else
    say "pulse: song frame 0 on the wall clock at $origin"
    sleep_until "$(music_at "$origin" 7)"
    kill -STOP "$pulse_pid"
    stopped_at=$(now)
    sleep 5
    kill -CONT "$pulse_pid"
    continued_at=$(now)
    sleep_until "$(music_at "$origin" 19)"
    kill -KILL "$pulse_pid"
    wait "$pulse_pid" 2>/dev/null
    killed_at=$(now)
    pulse_stop_recording
    sleep 3
    pulse_start "$server_dir/pulse" || exit 1
    record restarted || exit 1
    restarted_at=$(now)
    sleep_until "$(music_at "$origin" 26)"
    pulse_stop_recording
    kill -KILL "$pulse_pid"
    wait "$pulse_pid" 2>/dev/null
    sleep 1
    escape_within "pulse, no server"
    stop_capture "$work_dir/pulse-screen.txt"
    say "pulse: stopped at $stopped_at, continued at $continued_at, killed at $killed_at, new server at $restarted_at"
    # Across the stop: the song in order up to it and from 1 s after it.
    after_stop=$(awk -v t="$continued_at" 'BEGIN { printf "%.6f", t + 1 }')
    compare stopped --song-at-time "$after_stop"
    check_jumps_forward "pulse, stopped 5 s" 300 stopped
    check_resumed "stopped" "$after_stop" "$origin"
    after_restart=$(awk -v t="$restarted_at" 'BEGIN { printf "%.6f", t + 1.5 }')
    compare restarted --song-at-time "$after_restart"
    check_in_order "pulse, killed and started again" 60 restarted
    check_resumed "restarted" "$after_restart" "$origin"
    events=$(look_events "$work_dir/pulse-screen.txt")
    check_look "$events" flash $ORDER_1_FRAME "$origin" "pulse: order 1's flash, server stopped"
    check_look "$events" red $ORDER_2_FRAME "$origin" "pulse: the last order's red ground, no server"
    said pulse 1 "stopped answering"
    said pulse 2 "closed the intro's stream"
    said pulse 2 "playing again through the intro's own stream"
  fi
fi
stop_app
pulse_stop

# --- PulseAudio asked for more than the ring, then stopped at the exit --------
pulse_start "$server_dir/pulse" || exit 1
record long_latency || exit 1
if start_windowed long_latency "SDL_AUDIODRIVER= PULSE_LATENCY_MSEC=2500"; then
  sleep 10  # 3 s before the music, then a ring and more of it
  pulse_stop_recording
  compare long_latency
  check_in_order "PULSE_LATENCY_MSEC=2500" 250 long_latency
  said long_latency 1 "the stream is handed at most 1002 ms, half the ring"
  # A server that stops answering while the stream plays: a reset's new
  # stream must not wait on it.
  kill -STOP "$pulse_pid"
  sleep 0.2
  escape_within "long latency, server stopped"
  kill -CONT "$pulse_pid"
fi
stop_app
pulse_stop

# --- PipeWire restarted -------------------------------------------------------
# shellcheck source=../support/pipewire_server.sh
. "$here/../support/pipewire_server.sh"
pulse_start "$server_dir/pipewire" || exit 1
record pipewire_before || exit 1
if start_windowed pipewire "SDL_AUDIODRIVER="; then
  sleep 6
  before_restart=$(awk -v t="$(now)" 'BEGIN { printf "%.6f", t - 0.5 }')
  pulse_stop
  origin=$(origin_of pipewire_before "$before_restart")
  [ -n "$origin" ] || fail "pipewire: no music heard 6 s after the start"
  pulse_start "$server_dir/pipewire" || exit 1
  record pipewire || exit 1
  restarted_at=$(now)
  sleep 4
  pulse_stop_recording
  after_restart=$(awk -v t="$restarted_at" 'BEGIN { printf "%.6f", t + 2 }')
  compare pipewire --song-at-time "$after_restart"
  check_in_order "pipewire, restarted" 80 pipewire
  [ -n "$origin" ] && check_resumed "pipewire" "$after_restart" "$origin"
  said pipewire 1 "closed the intro's stream"
  said pipewire 1 "playing again through the intro's own stream"
  escape_within "pipewire, restarted"
fi
stop_app
pulse_stop

finish
