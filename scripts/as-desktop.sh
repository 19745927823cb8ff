#!/usr/bin/env bash
# Runs a command as from a terminal on a Linux desktop: an Xvfb as the user's
# display (DISPLAY set), a session D-Bus (dbus-run-session) and a PulseAudio
# as the user's own sound server, on an XDG_RUNTIME_DIR of its own as a login
# gives one. While the command runs, watchers note every window made on that
# display, every client and stream of that server and every name on that bus:
# the tests must use servers of their own, never the user's. With --no-bus
# the terminal has DISPLAY but no session bus to be found (ssh -X, su, a bare
# X session): libdbus then tries to start one through the X server.
# Usage: scripts/as-desktop.sh [--no-bus] COMMAND [ARGUMENT...]
#   e.g. scripts/as-desktop.sh ctest --preset debug
#   KEEP_DESK=1 keeps its folder in /tmp (the watchers' logs) afterwards.
# Exit: the command's status; 1 if it made a window on the user's display or
# played into the user's sound server. Needs Xvfb, xwininfo, dbus-daemon,
# pulseaudio and pactl (scripts/install-deps.sh test).
set -u

if [ "${1:-}" = --inside ]; then
  # On the session bus: the user's sound server, the watchers, the command,
  # what they saw. The server takes its name on the bus (org.PulseAudio1) as
  # a desktop's does. Its "speakers" are a null sink; anonymous clients are
  # let in, so a test that reaches it is seen, not refused.
  shift
  desk=$DESKTOP_DIR
  XDG_CONFIG_HOME=$desk/config pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    -L "module-null-sink sink_name=user_speakers rate=48000 channels=2" \
    -L "module-native-protocol-unix auth-anonymous=1" -L module-dbus-protocol >"$desk/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "as-desktop: the user's PulseAudio did not start" >&2; kill "$pulse_pid"; exit 1; }
  pactl set-default-sink user_speakers
  dbus-monitor --session "type='signal',member='NameOwnerChanged'" >"$desk/bus.log" 2>&1 &
  bus_watch=$!
  [ -n "${DESKTOP_NO_BUS:-}" ] && unset DBUS_SESSION_BUS_ADDRESS
  pactl subscribe >"$desk/sound.log" 2>&1 &
  sound_watch=$!
  # Top-level windows of the display, every fifth of a second; the first
  # listing is the empty desktop.
  (
    xwininfo -root -children 2>/dev/null | grep -E '^ +0x' >"$desk/windows.before"
    while :; do
      xwininfo -root -children 2>/dev/null | grep -E '^ +0x' | grep -vxFf "$desk/windows.before"
      sleep 0.2
    done >"$desk/windows.seen"
  ) 2>/dev/null &
  window_watch=$!
  sleep 0.5
  "$@"
  status=$?
  sleep 0.3
  for pid in $bus_watch $sound_watch $window_watch; do
    pkill -P "$pid" 2>/dev/null
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  kill "$pulse_pid"
  wait "$pulse_pid" 2>/dev/null
  streams=$(grep -c "'new' on sink-input" "$desk/sound.log")
  clients=$(grep -c "'new' on client" "$desk/sound.log")
  sort -u -k1,1 "$desk/windows.seen" >"$desk/windows.log"
  windows=$(grep -c . "$desk/windows.log")
  # A connection's arrival: NameOwnerChanged with its unique name, no old
  # owner and itself as the new one (the monitor's own comes before it
  # watches).
  names=$(awk '/^signal/ { n = ($0 ~ /member=NameOwnerChanged/) ? 0 : -99; next }
    /^ *string / { v[++n] = $2; if (n == 3 && v[1] ~ /^":/ && v[2] == "\"\"" && v[3] == v[1]) c++ }
    END { print c + 0 }' "$desk/bus.log")
  echo "=== as from a desktop: the user's sound server had $clients client(s) and $streams stream(s);" \
    "the user's display $windows window(s); the user's bus $names connection(s) ==="
  if [ "$windows" -gt 0 ]; then
    echo "=== windows made on the user's display:"
    head -5 "$desk/windows.log"
  fi
  [ "$streams" -eq 0 ] && [ "$windows" -eq 0 ] || status=1
  exit "$status"
fi

no_bus=
[ "${1:-}" = --no-bus ] && { no_bus=1; shift; }
[ $# -gt 0 ] || { echo "usage: $0 [--no-bus] COMMAND [ARGUMENT...]" >&2; exit 2; }
for tool in Xvfb xwininfo dbus-run-session dbus-monitor pulseaudio pactl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "as-desktop: $tool is not installed" >&2; exit 1; }
done
# Short: the sound server's socket lives under it.
desk=$(mktemp -d /tmp/desk.XXXXXX)
xvfb_pid=
cleanup() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  [ -n "${KEEP_DESK:-}" ] || rm -rf "$desk"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$desk/display" 2>"$desk/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$desk/display" ] && break
  sleep 0.05
done
[ -s "$desk/display" ] || { echo "as-desktop: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(tr -d '\n' <"$desk/display")
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY PULSE_SERVER PULSE_CLIENTCONFIG PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR

# The user's sound server where a desktop login puts it:
# $XDG_RUNTIME_DIR/pulse/native (started on the session bus, below).
mkdir -m 700 "$desk/runtime"
export XDG_RUNTIME_DIR=$desk/runtime

echo "=== as from a desktop: DISPLAY=$DISPLAY, XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR (PulseAudio), ${no_bus:+no }session bus ==="
DESKTOP_DIR=$desk DESKTOP_NO_BUS=$no_bus dbus-run-session -- "$0" --inside "$@"
