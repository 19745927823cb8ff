#!/usr/bin/env bash
# Runs a test program against SDL's X11 video driver in an Xvfb of its own,
# where GL surfaces are double-buffered as on a desktop.
# Usage: run_in_x_server.sh TEST_PROGRAM WORK_DIR [TEST_ARGUMENTS...]
# Exit: the program's own status, or 1 when Xvfb is not installed.
set -u

program=$1
work_dir=$2
shift 2
command -v Xvfb >/dev/null 2>&1 || { echo "FAIL: Xvfb is not installed"; exit 1; }

xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    sleep 0.2
    kill -KILL "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

rm -rf "$work_dir"
mkdir -p "$work_dir"
# shellcheck source=../support/own_session.sh
source "$(dirname "$0")/../support/own_session.sh"
own_session "$work_dir/session"
# -displayfd picks a free display number, so parallel runs do not collide.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
  3>"$work_dir/display" 2>"$work_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work_dir/display" ] && break
  sleep 0.05
done
[ -s "$work_dir/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work_dir/xvfb.log"; exit 1; }

export DISPLAY=:$(tr -d '\n' <"$work_dir/display")
export SDL_VIDEODRIVER=x11
export LP_NUM_THREADS=0
"$program" "$@"
