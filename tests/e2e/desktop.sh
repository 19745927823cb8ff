# What the end-to-end scripts share: an X server of their own (and a window
# manager in it), the program started and its start-up question answered, its
# windows found by title, keys pressed as a person does, and the exit code.
# Sourced by bash scripts; every process is started and ended by PID.
# Depends on Xvfb, openbox, xdotool, xwininfo, xprop and xlsfonts.
#
#   start_x_server DIR WxH    Xvfb on a free display; exports DISPLAY, and
#                             leaves the user's session (own_session.sh)
#   start_window_manager DIR  openbox, ready once it owns the screen
#   start_windowed NAME ENV [ANSWER]
#                             starts the program once with ENV, answers its
#                             question with one press (Escape = No, the
#                             default; Return = Yes) and sets app_pid, app_log
#                             and main (the window's line)
#   titled_windows, wait_window PATTERN SECONDS
#                             lines "ID WxH+X+Y" (X, Y on the screen) of the
#                             windows with the program's title
#   tap KEY SECONDS           a press held that long, then the release
#   wait_exit NAME SECONDS    waits for the program; fails unless it exits 0
#   played_frames FILE        frames SDL's disk driver has written to FILE so far
#   check_heard NAME RECORDING RENDER STAMPS END [TOGGLE...]
#                             the recording as a listener heard it (below)
#   say, fail, finish         report lines; finish exits 1 if anything failed
#   require_tools TOOL..., require_files FILE...
#                             exit 1, naming it, if one is missing

# shellcheck source=../support/own_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/own_session.sh"

title="Mandrel 2718 - snowfield cracktro"
failures=0
xvfb_pid=
wm_pid=
app_pid=
app_log=
main=

say() { echo "e2e: $*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { say "FAIL: $tool is not installed"; exit 1; }
  done
}
require_files() {
  local file
  for file in "$@"; do
    [ -e "$file" ] || { say "FAIL: $file does not exist (build everything first)"; exit 1; }
  done
}

now() { date +%s.%N; }
elapsed_since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.2f", a - b }'; }
less_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

stop_app() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -KILL "$app_pid" 2>/dev/null  # an SDL program ignores SIGTERM
  fi
  [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null
  app_pid=
}

stop_pid() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null
  for _ in $(seq 20); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

desktop_cleanup() {
  stop_app
  [ -n "${grab_pid:-}" ] && stop_pid "$grab_pid"
  declare -F pulse_stop >/dev/null && pulse_stop
  stop_pid "$wm_pid"
  wm_pid=
  stop_pid "$xvfb_pid"
  xvfb_pid=
}

start_x_server() {
  local dir=$1 size=$2
  own_session "$dir/session"
  rm -f "$dir/display"
  # -noreset: an X server that has no client left resets itself, and a
  # client that connects during the reset is refused (XOpenDisplay fails: 3
  # of 1200 connections made just after the last client left, none of 3600
  # with -noreset). This server is often left with no client for a moment:
  # after xlsfonts below, and when the question box closes, for the box is
  # drawn by a child process that holds the program's only connection while
  # it shows. The program then failed to open its window ("x11 not
  # available", 3 of 300 starts) and openbox its display (2 of 100). A
  # desktop's X server always has other clients (the window manager, a
  # panel), so a user does not meet this; the harness keeps the server up.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    sleep 0.05
  done
  [ -s "$dir/display" ] || { say "FAIL: Xvfb did not start"; return 1; }
  DISPLAY=:$(tr -d '\n' <"$dir/display")
  export DISPLAY
  # The server reads its font path on the first font asked for; the question
  # box is drawn with the core fonts, so they are asked for here first.
  xlsfonts -fn fixed >/dev/null 2>&1 || say "note: the X server lists no font 'fixed'"
  say "Xvfb $size on $DISPLAY"
}

start_window_manager() {
  local dir=$1
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  wm_pid=$!
  # Ready once it has set up its screen: it puts the EWMH check window on
  # the root first and its desktops and work area (_NET_WORKAREA) after, and
  # a window mapped in between was left unmanaged, unfocused at +0+0 (3 of
  # 150 times with two busy cores; none of 150 waiting for _NET_WORKAREA).
  for _ in $(seq 200); do
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && { say "openbox running"; return 0; }
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  say "FAIL: openbox did not start: $(tail -2 "$dir/openbox.log" | tr '\n' ' ')"
  return 1
}

# Lines of `xwininfo -root -tree` for windows with the title: "ID WxH+X+Y",
# X and Y on the screen (under a window manager the window is a frame's child).
titled_windows() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" |
    sed -E 's/^ *(0x[0-9a-f]+) .* ([0-9]+x[0-9]+)[+-][0-9]+[+-][0-9]+ +([+-][0-9]+[+-][0-9]+)$/\1 \2\3/'
}

wait_window() {
  local pattern=$1 seconds=$2 line
  for _ in $(seq $((seconds * 20))); do
    line=$(titled_windows | grep -E "$pattern" | head -1)
    if [ -n "$line" ]; then
      echo "$line"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The start-up question: a dialog window with the program's title, far
# smaller than the program's own window, owned by no other window.
question_box() {
  local line id size
  while read -r line; do
    [ -n "$line" ] || continue
    id=${line%% *}
    size=${line#* }
    size=${size%%+*}
    [ "${size%%x*}" -lt 700 ] && [ "${size#*x}" -lt 400 ] || continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG || continue
    xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' && continue
    echo "$line"
    return 0
  done < <(titled_windows)
  return 1
}

# Presses KEY on the question box once, as a person would: once it is on
# screen and has the keyboard focus, through the keyboard (XTEST), held a
# tenth of a second. The box selects its key events when it is made, before
# it is mapped (xwininfo -events lists KeyPress on its first listing), so a
# key that reaches it is never early; what can miss it is a key sent while
# the focus is elsewhere. Under a window manager the manager gives the new
# box the focus, and a box that never gets it fails (a user would have to
# click it first). Without one, X leaves the focus at PointerRoot and nobody
# moves it: a user would click the box, so the harness sets the focus on it.
answer_box() {
  local id=$1 key=$2 _ focused=
  for _ in $(seq 100); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' && break
    sleep 0.05
  done
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$((id))" ] && { focused=1; break; }
    [ -n "$wm_pid" ] || xdotool windowfocus "$id" 2>/dev/null
    sleep 0.05
  done
  [ -n "$focused" ] || { say "the question box never had the keyboard focus"; return 1; }
  tap "$key" 0.1
  for _ in $(seq 200); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.05
  done
  say "the question box was still there 10 s after $key"
  return 1
}

start_windowed() {
  local name=$1 audio_env=$2 answer=${3:-Escape} started box=
  main=
  app_log=$work_dir/snowfield-$name.log
  started=$(now)
  # shellcheck disable=SC2086  # the settings come as words
  env $audio_env "$snowfield" >"$app_log" 2>&1 &
  app_pid=$!
  for _ in $(seq 200); do
    box=$(question_box) && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$box" ]; then
    fail "$name: the question did not appear ($(head -c 300 "$app_log" | tr '\n' ' '))"
    stop_app
    return 1
  fi
  say "$name: question after $(elapsed_since "$started") s: $box"
  answer_box "${box%% *}" "$answer" || { fail "$name: the question box took no $answer"; stop_app; return 1; }
  [ "$answer" = Escape ] || return 0
  main=$(wait_window ' 800x500' 10) || {
    fail "$name: no 800 x 500 window after answering No ($(describe_app))"
    stop_app
    return 1
  }
}

# What a failure report says of the program: running or not, its windows
# and the start of its output.
describe_app() {
  local state=ended
  kill -0 "$app_pid" 2>/dev/null && state=running
  echo "$state; its windows: $(titled_windows | tr '\n' ';'); it said: $(head -c 300 "$app_log" | tr '\n' ' ')"
}

# A key as a person presses it: down, held, up. The program's window has the
# keyboard focus, so XTEST input reaches it.
tap() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

wait_exit() {
  local name=$1 seconds=$2 code
  for _ in $(seq $((seconds * 20))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "$name: the program did not end"
    stop_app
    return 1
  fi
  wait "$app_pid"
  code=$?
  app_pid=
  if [ "$code" -eq 0 ]; then say "$name: exit code 0"; else fail "$name: exit code $code"; fi
}

played_frames() { echo $(($(stat -c %s "$1" 2>/dev/null || echo 0) / 4)); }

# The sound as a listener heard it, RECORDING against RENDER (pcm_blocks):
# every block from the first sound to the last the song in order, with no
# silence put in (a device that ran dry or a stream that stopped for a while
# shows as a gap); the song still playing 0.1 s before END, the key or close
# that ended the program; and heard on across each TOGGLE (a Space press):
# the song frame heard 1 s after it is the one heard 0.5 s before it, 1.5 s
# on. With STAMPS "-" the moments are recorded frames (SDL's disk driver:
# played_frames at that moment); else Unix seconds, and STAMPS is the file of
# `pcm_blocks stamp` that says when each recorded frame was heard. The
# comparison is kept in RECORDING.compare.txt.
check_heard() {
  local name=$1 recording=$2 render=$3 stamps=$4 end=$5
  shift 5
  local compare=$recording.compare.txt option=--song-at-frame unit=44100 moment
  local -a args=()
  if [ "$stamps" != - ]; then option=--song-at-time; unit=1; args+=(--stamps "$stamps"); fi
  # A moment DELTA seconds from MOMENT, in the moments' own unit.
  at() { awk -v m="$1" -v d="$2" -v u="$unit" 'BEGIN { if (u == 1) printf "%.6f", m + d; else printf "%d", m + d * u }'; }
  args+=("$option" "$(at "$end" -0.1)")
  for moment in "$@"; do args+=("$option" "$(at "$moment" -0.5)" "$option" "$(at "$moment" 1)"); done
  "$pcm_blocks" compare "$recording" "$render" "${args[@]}" >"$compare" 2>&1 ||
    { fail "$name: pcm_blocks could not compare ($(tail -1 "$compare"))"; return 1; }
  local summary blocks in_order gaps
  summary=$(grep '^summary' "$compare")
  say "$name: sound: $summary"
  field() { echo "$summary" | sed -nE "s/.* $1=([0-9-]+).*/\\1/p"; }
  blocks=$(field blocks)
  in_order=$(field in_order)
  gaps=$(field gaps)
  if [ "${blocks:-0}" -le 0 ]; then
    fail "$name: no sound was heard"
    return 1
  fi
  if [ "$in_order" != "$blocks" ] || [ "$gaps" != 0 ]; then
    fail "$name: of $blocks blocks from the first sound to the last, $in_order were the song in order; silence put in $gaps times ($(field gap_frames) frames), $(field realignments) jumps, $(field stale) stale, $(field foreign) not the song"
    grep -E '^(realigned|silence put in|stale|not the reference)' "$compare" | head -3 | sed "s/^/e2e: $name:   /"
  fi
  # What was heard at each moment asked for, in the order asked.
  local -a heard
  mapfile -t heard < <(grep '^song at ' "$compare" | sed -nE 's/.*song frame ([0-9]+)$/\1/p; t; s/.*: ([^:]*)$/-\1/p')
  case ${heard[0]} in
    -*) fail "$name: the song was not playing 0.1 s before the program was ended (${heard[0]#-})" ;;
    *) say "$name: 0.1 s before the end, song frame ${heard[0]} was heard" ;;
  esac
  local i=1 before after
  for moment in "$@"; do
    before=${heard[$i]}
    after=${heard[$((i + 1))]}
    i=$((i + 2))
    if [ "${before:0:1}" = - ] || [ "${after:0:1}" = - ]; then
      fail "$name: the song was not heard on across the toggle at $moment (0.5 s before: ${before#-}; 1 s after: ${after#-})"
    elif [ $((after - before - 66150)) -lt -882 ] || [ $((after - before - 66150)) -gt 882 ]; then
      fail "$name: across the toggle at $moment the song moved $((after - before)) frames in 1.5 s (66150)"
    else
      say "$name: across the toggle at $moment: song frames $before and $after heard 1.5 s apart"
    fi
  done
}

finish() {
  if [ "$failures" -eq 0 ]; then
    say "passed"
    exit 0
  fi
  say "$failures check(s) failed; screenshots and logs in $work_dir"
  exit 1
}
