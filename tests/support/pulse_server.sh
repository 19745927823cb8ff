# A private PulseAudio sound server with one null sink, for tests that play
# sound through a real server and record what the sink played from its
# monitor. Sourced by bash scripts; everything is started and ended by PID.
# Depends on pulseaudio, pactl and parec (Debian: pulseaudio, pulseaudio-utils).
#
#   pulse_start DIR        server with its logs in DIR and its runtime folder
#                          in /tmp (named in DIR/runtime-folder); exports
#                          XDG_RUNTIME_DIR and PULSE_SERVER so that clients
#                          started afterwards (Wine's winmm too) find it
#   pulse_record FILE      records the sink's monitor: raw s16le, 44100 Hz,
#                          stereo; with STAMP_COMMAND set, parec's output is
#                          piped through it instead of straight into FILE
#   pulse_stop_recording   ends the recorder and waits for it
#   pulse_stop             ends the server (and a recorder still running)
#                          and removes its runtime folder
#   pulse_unreachable DIR  points clients at an empty runtime folder: no server
#
# The sink never rewinds (norewinds=1): a sink that rewinds renders again what
# it had rendered ahead, but its monitor has already passed the first render
# on, so a recording shows losses that no listener hears (the start of a
# stream, and a few frames each time a client writes late). Set
# PULSE_SINK_REWINDS=1 before pulse_start to see them.

PULSE_SINK=snowfield_sink
pulse_pid=
pulse_record_pid=
pulse_stamp_pid=

# The user's session is left first (own_session.sh); libpulse must never
# start a server of its own (the silent runs count on it).
# shellcheck source=own_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/own_session.sh"
pulse_runtime=

# A server's runtime folder: short, in /tmp, since the Unix sockets in it
# must have paths under 108 bytes and DIR may lie deep in a build folder
# (PipeWire's socket path was too long there and the server did not start).
# A server started again on the same DIR gets the same folder back, as a
# desktop's restarted server has the same address. Exports XDG_RUNTIME_DIR
# and PULSE_SERVER for it.
pulse_runtime_start() {
  local dir=$1 earlier=
  own_session "$dir/session"
  pulse_client_config "$dir"
  [ -s "$dir/runtime-folder" ] && earlier=$(cat "$dir/runtime-folder")
  if [ -n "$earlier" ] && { mkdir "$earlier" 2>/dev/null || [ -d "$earlier" ]; } && [ -O "$earlier" ]; then
    pulse_runtime=$earlier
  else
    pulse_runtime=$(mktemp -d /tmp/snd.XXXXXX)
  fi
  chmod 700 "$pulse_runtime"
  echo "$pulse_runtime" >"$dir/runtime-folder"
  export XDG_RUNTIME_DIR=$pulse_runtime
  export PULSE_SERVER=unix:$pulse_runtime/pulse/native
}

# After the server has ended: its folder goes, and the session's addresses
# point at nothing again.
pulse_runtime_end() {
  [ -n "$pulse_runtime" ] && rm -rf "$pulse_runtime"
  pulse_runtime=
  own_session_restore
}

pulse_start() {
  local dir=$1
  rm -rf "$dir/config"
  mkdir -p "$dir/config"
  pulse_runtime_start "$dir"
  # The server keeps its cookie and state here, not in the user's home.
  export XDG_CONFIG_HOME=$dir/config
  # No memfd pools: PulseAudio 16.1 relays a client's memfd blocks to the
  # monitor's recorder through a fallback ("Cannot send block reference with
  # non-registered memfd ID", its issue 824) that once ended in its own
  # assertion in memblock.c and a server that aborted mid-test (wine_packed,
  # 1 run in about 15). Blocks then go through POSIX shared memory, as on a
  # system without memfd; what is played and when is the same.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --enable-memfd=no \
    -L "module-null-sink sink_name=$PULSE_SINK rate=44100 channels=2 norewinds=$((1 - ${PULSE_SINK_REWINDS:-0}))" \
    -L module-native-protocol-unix >"$dir/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  local _
  for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink "$PULSE_SINK" >/dev/null 2>&1
      return 0
    fi
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "pulse_start: the server did not come up: $(tail -2 "$dir/pulseaudio.log" | tr '\n' ' ')" >&2
  pulse_stop
  return 1
}

pulse_record() {
  local file=$1
  rm -f "$file"
  pulse_stamp_pid=
  if [ -n "${STAMP_COMMAND:-}" ]; then
    # parec writes into a FIFO that the stamper reads, so both have PIDs.
    local fifo=$file.fifo
    rm -f "$fifo"
    mkfifo "$fifo"
    # shellcheck disable=SC2086  # the command comes with its arguments
    $STAMP_COMMAND <"$fifo" &
    pulse_stamp_pid=$!
    parec -d "$PULSE_SINK.monitor" --format=s16le --rate=44100 --channels=2 --raw \
      --latency-msec=5 >"$fifo" &
  else
    parec -d "$PULSE_SINK.monitor" --format=s16le --rate=44100 --channels=2 --raw \
      --latency-msec=5 >"$file" &
  fi
  pulse_record_pid=$!
  # The monitor stream must be connected before the sound it is to catch.
  local _
  for _ in $(seq 50); do
    pactl list short source-outputs 2>/dev/null | grep -q . && return 0
    sleep 0.05
  done
  echo "pulse_record: parec did not connect to $PULSE_SINK.monitor" >&2
  return 1
}

pulse_stop_recording() {
  if [ -n "$pulse_record_pid" ]; then
    kill "$pulse_record_pid" 2>/dev/null
    wait "$pulse_record_pid" 2>/dev/null
    pulse_record_pid=
  fi
  # The stamper ends at the end of its input, once it has written it all.
  if [ -n "${pulse_stamp_pid:-}" ]; then
    wait "$pulse_stamp_pid" 2>/dev/null
    pulse_stamp_pid=
  fi
}

# Ends one process by PID: politely, then for good after 3 s; reaps it when
# it is this shell's child.
sound_server_end() {
  local pid=$1 _
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

pulse_stop() {
  pulse_stop_recording
  sound_server_end "$pulse_pid"
  pulse_pid=
  pulse_runtime_end
}

pulse_unreachable() {
  local dir=$1
  own_session "$dir/session"
  rm -rf "$dir/runtime"
  mkdir -p "$dir/runtime"
  chmod 700 "$dir/runtime"
  pulse_client_config "$dir"
  export XDG_RUNTIME_DIR=$dir/runtime
  export PULSE_SERVER=unix:$dir/runtime/pulse/native
}
