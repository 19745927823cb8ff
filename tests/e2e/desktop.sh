# What the end-to-end scripts share: an X server of their own (and a window
# manager in it), the program started and its start-up question answered, its
# windows found by title, keys pressed as a person does, and the exit code.
# Sourced by bash scripts; every process is started and ended by PID.
# Depends on Xvfb, openbox, xdotool, xwininfo, xprop and xlsfonts.
#
#   start_x_server DIR WxH    Xvfb on a free display; exports DISPLAY
#   start_window_manager DIR  openbox, ready once it owns the screen
#   start_windowed NAME ENV [ANSWER]
#                             starts the program with ENV, answers its question
#                             (Escape = No, the default; Return = Yes) and sets
#                             app_pid, app_log and main (the window's line)
#   titled_windows, wait_window PATTERN SECONDS
#                             lines "ID WxH+X+Y" (X, Y on the screen) of the
#                             windows with the program's title
#   tap KEY SECONDS           a press held that long, then the release
#   wait_exit NAME SECONDS    waits for the program; fails unless it exits 0
#   say, fail, finish         report lines; finish exits 1 if anything failed

title="Mandrel 2718 - snowfield cracktro"
failures=0
xvfb_pid=
wm_pid=
app_pid=
app_log=
main=

say() { echo "e2e: $*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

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
  rm -f "$dir/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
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
  # Ready once it has set up the EWMH check window on the root.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { say "openbox running"; return 0; }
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

# Presses KEY on the question box as a person would: once it is on screen,
# and again if the box is still there two seconds later (the key came before
# the box listened for keys).
answer_box() {
  local id=$1 key=$2 _ try
  for _ in $(seq 40); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' && break
    sleep 0.05
  done
  for try in 1 2 3; do
    xdotool key --window "$id" "$key"
    for _ in $(seq 40); do
      xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || return 0
      sleep 0.05
    done
    say "note: the question box took no $key (press $try); pressing again"
  done
  return 1
}

start_windowed() {
  local name=$1 audio_env=$2 answer=${3:-Escape} started box= attempt
  main=
  app_log=$work_dir/snowfield-$name.log
  for attempt in 1 2; do
    started=$(now)
    # shellcheck disable=SC2086  # the settings come as words
    env $audio_env "$snowfield" >"$app_log" 2>&1 &
    app_pid=$!
    for _ in $(seq 200); do
      box=$(question_box) && break
      kill -0 "$app_pid" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$box" ] && break
    # Seen once in a while on the first start in a new root, never twice in a
    # row: SDL reports that it cannot show the box. Missing fonts fail both.
    if [ "$attempt" = 1 ] && grep -q 'cannot be shown' "$app_log"; then
      say "note: $name: $(head -c 200 "$app_log" | tr '\n' ' '); starting once more"
      stop_app
      continue
    fi
    break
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

finish() {
  if [ "$failures" -eq 0 ]; then
    say "passed"
    exit 0
  fi
  say "$failures check(s) failed; screenshots and logs in $work_dir"
  exit 1
}
