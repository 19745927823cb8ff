# A private PipeWire sound server (pipewire, wireplumber and pipewire-pulse,
# its PulseAudio-compatible server) with one null sink, for tests that play
# sound through PipeWire as most Linux desktops do and record what the sink
# played from its monitor. The same functions and variables as pulse_server.sh,
# so a test picks the server by the file it sources. Sourced by bash scripts;
# everything is started and ended by PID, in reverse order.
# Depends on pipewire, wireplumber, pipewire-pulse, dbus-daemon, pactl and
# parec (Debian: pipewire, wireplumber, pipewire-pulse, dbus-daemon,
# pulseaudio-utils).
#
#   pulse_start DIR        server with its logs in DIR and its runtime folder
#                          in /tmp (named in DIR/runtime-folder); exports
#                          XDG_RUNTIME_DIR and PULSE_SERVER so that clients
#                          started afterwards find it (PipeWire's own clients
#                          through XDG_RUNTIME_DIR, PulseAudio's through both)
#   pulse_record FILE      records the sink's monitor: raw s16le, 44100 Hz,
#                          stereo; with STAMP_COMMAND set, parec's output is
#                          piped through it instead of straight into FILE
#   pulse_stop_recording   ends the recorder and waits for it
#   pulse_stop             ends the servers (and a recorder still running)
#   pulse_unreachable DIR  points clients at an empty runtime folder: no server
#
# The graph runs at 44.1 kHz only: at its default 48 kHz it resamples, and no
# block of a 44.1 kHz render then matches what the monitor recorded. Its
# cycle is never shorter than 256 frames (5.8 ms): the graph runs at the
# smallest quantum a node asks for, and the recorder's 5 ms drove it to 128
# frames, a 2.9 ms cycle that SDL's pipewire driver missed on two cores
# (128-frame silences and losses at the sink, 384 to 640 frames lost a run).
# At PipeWire's default quantum (1024) the recorder's arrival stamps come
# 23 ms apart, too coarse to time the position against; at 256 both hold.

# The client settings, the recorder and the unreachable folder are those of
# the PulseAudio server: pipewire-pulse speaks the same protocol to parec.
# shellcheck source=pulse_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/pulse_server.sh"

pipewire_dbus_pid=
pipewire_pid=
pipewire_session_pid=

# Waits up to $1 tenths of a second for the command after it to succeed while
# the process $2 lives.
pipewire_wait() {
  local tenths=$1 pid=$2 _
  shift 2
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

pipewire_default_sink_is_ours() {
  [ "$(pactl get-default-sink 2>/dev/null)" = "$PULSE_SINK" ]
}

pulse_start() {
  local dir=$1
  rm -rf "$dir/config" "$dir/state"
  mkdir -p "$dir/config/pipewire/pipewire.conf.d" "$dir/state"
  pulse_runtime_start "$dir"
  # The servers keep their settings and state here, not in the user's home.
  export XDG_CONFIG_HOME=$dir/config
  export XDG_STATE_HOME=$dir/state
  cat >"$dir/config/pipewire/pipewire.conf.d/snowfield-rate.conf" <<'EOF'
context.properties = {
    default.clock.rate = 44100
    default.clock.allowed-rates = [ 44100 ]
    default.clock.min-quantum = 256
}
EOF
  # wireplumber talks to the session bus; the test's own, not the user's.
  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>"$dir/dbus.log") || {
    echo "pulse_start: dbus-daemon did not start: $(tail -2 "$dir/dbus.log" | tr '\n' ' ')" >&2
    return 1
  }
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
  pipewire_dbus_pid=$(echo "$bus" | sed -n 2p)
  pipewire >"$dir/pipewire.log" 2>&1 &
  pipewire_pid=$!
  if ! pipewire_wait 100 "$pipewire_pid" test -S "$XDG_RUNTIME_DIR/pipewire-0"; then
    echo "pulse_start: pipewire did not come up: $(tail -2 "$dir/pipewire.log" | tr '\n' ' ')" >&2
    pulse_stop
    return 1
  fi
  wireplumber >"$dir/wireplumber.log" 2>&1 &
  pipewire_session_pid=$!
  pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
  pulse_pid=$!
  if ! pipewire_wait 100 "$pulse_pid" pactl info; then
    echo "pulse_start: pipewire-pulse did not come up: $(tail -2 "$dir/pipewire-pulse.log" | tr '\n' ' ')" >&2
    pulse_stop
    return 1
  fi
  if ! pactl load-module module-null-sink sink_name="$PULSE_SINK" rate=44100 channels=2 \
      >"$dir/null-sink.log" 2>&1; then
    echo "pulse_start: the null sink was not made: $(tail -2 "$dir/null-sink.log" | tr '\n' ' ')" >&2
    pulse_stop
    return 1
  fi
  # wireplumber picks the default sink a moment after it appears; asking
  # again until it agrees keeps its own pick from winning.
  local _
  for _ in $(seq 50); do
    pactl set-default-sink "$PULSE_SINK" >/dev/null 2>&1
    pipewire_default_sink_is_ours && return 0
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "pulse_start: $PULSE_SINK did not become the default sink" >&2
  pulse_stop
  return 1
}

pulse_stop() {
  pulse_stop_recording
  sound_server_end "$pulse_pid"
  pulse_pid=
  sound_server_end "$pipewire_session_pid"
  pipewire_session_pid=
  sound_server_end "$pipewire_pid"
  pipewire_pid=
  sound_server_end "$pipewire_dbus_pid"
  pipewire_dbus_pid=
  pulse_runtime_end
}
