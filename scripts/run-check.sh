#!/usr/bin/env bash
# Runs the README's run command as a desktop user would, in an Xvfb of its
# own, and checks that the start-up question appears and that, answered No,
# the intro's window shows its boot screen. Meant for a fresh machine, before
# anything else is installed: it brings only the X server and the tools that
# watch the screen, so that what the run command needs must come from its own
# install step.
# Usage: scripts/run-check.sh   Exit 0 = passed, 1 = failed.
set -u
cd "$(dirname "$0")/.."
work_dir=$(mktemp -d "${TMPDIR:-/tmp}/snowfield-run-check.XXXXXX")
title="Mandrel 2718 - snowfield cracktro"
xvfb_pid=
run_pid=

say() { echo "run check: $*"; }
cleanup() {
  local pid
  for pid in $run_pid $xvfb_pid; do
    pkill -KILL -P "$pid" 2>/dev/null
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work_dir"
}
trap cleanup EXIT

watch_tools=(xvfb xdotool x11-utils x11-apps imagemagick procps)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q >"$work_dir/apt.log" 2>&1 &&
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${watch_tools[@]}" >>"$work_dir/apt.log" 2>&1 ||
  { say "FAIL: could not install the watching tools"; tail "$work_dir/apt.log"; exit 1; }

# The X server starts once the run command has installed the X core fonts
# that the question box draws with (xfonts-base): a server reads its font
# folders when it starts, and with -noreset it never reads them again. The
# run command is started first, on the display number the server will take.
# -noreset: a server left with no client resets, and refuses a client that
# connects meanwhile (see start_x_server in tests/e2e/desktop.sh).
display_number=
for number in $(seq 60 99); do
  if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
    display_number=$number
    break
  fi
done
[ -n "$display_number" ] || { say "FAIL: no free display number"; exit 1; }
export DISPLAY=:$display_number

started=$(date +%s)
scripts/run.sh >"$work_dir/run.log" 2>&1 &
run_pid=$!

# The build, which comes after the install, takes far longer than the
# server's start, so the server is up before the program asks for it.
fonts_installed() { dpkg-query -W -f='${Status}' xfonts-base 2>/dev/null | grep -q 'install ok installed'; }
for _ in $(seq 3000); do  # the install: up to 10 minutes
  fonts_installed && break
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.2
done
fonts_installed || { say "FAIL: the run command did not install xfonts-base"; tail -n 30 "$work_dir/run.log"; exit 1; }
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset 2>"$work_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done
xwininfo -root >/dev/null 2>&1 || { say "FAIL: Xvfb did not start: $(tail -1 "$work_dir/xvfb.log")"; exit 1; }

# "ID WxH" of each window with the title, one per line.
titled() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" |
    sed -E 's/^ *(0x[0-9a-f]+) .* ([0-9]+x[0-9]+)[+-].*/\1 \2/'
}
# The question box is the titled window that is not the intro's 800 x 500.
box=
# The intro's own window with no box before it means the question was never
# shown (it was answered No on stdout instead).
early_window=
for _ in $(seq 1800); do  # the build comes first: up to 15 minutes
  box=$(titled | grep -v ' 800x500$' | head -1)
  [ -n "$box" ] && break
  early_window=$(titled | grep ' 800x500$' | head -1)
  [ -n "$early_window" ] && break
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$box" ]; then
  if [ -n "$early_window" ]; then
    say "FAIL: the question did not appear (the intro's window came up without it)"
  else
    say "FAIL: the question did not appear"
  fi
  tail -n 30 "$work_dir/run.log"
  exit 1
fi
say "question after $(($(date +%s) - started)) s (install and build included): $box"
xdotool key --window "${box%% *}" Escape

window=
for _ in $(seq 100); do
  window=$(titled | grep ' 800x500$' | head -1)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { say "FAIL: no 800 x 500 window after answering No"; exit 1; }

# The boot screen: its background colour under alternating scan lines.
for _ in $(seq 20); do
  xwd -silent -id "${window%% *}" 2>/dev/null | convert xwd:- "$work_dir/boot.png" 2>/dev/null
  colours=$(convert "$work_dir/boot.png" -crop 1x2+400+400 -depth 8 txt:- 2>/dev/null |
    sed -nE 's/^[0-9]+,[0-9]+: \(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/p' | tr '\n' ' ')
  if echo "$colours" | awk '
      function near(r, g, b, R, G, B) { return (r - R) ^ 2 <= 9 && (g - G) ^ 2 <= 9 && (b - B) ^ 2 <= 9 }
      { exit !((near($1, $2, $3, 60, 48, 72) && near($4, $5, $6, 100, 80, 120)) ||
               (near($1, $2, $3, 100, 80, 120) && near($4, $5, $6, 60, 48, 72))) }'; then
    say "passed: the boot screen shows ($colours)"
    exit 0
  fi
  sleep 0.05
done
say "FAIL: no boot screen in the window (saw: $colours)"
exit 1
