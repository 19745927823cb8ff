# Keeps the programs a test starts (the intro, Wine, a browser, a sound
# server) off the desktop session of whoever runs the tests. From a desktop
# terminal they would inherit its session bus, its sound servers (found
# through XDG_RUNTIME_DIR, PULSE_SERVER and PIPEWIRE_*) and their settings,
# its Wayland display and its SDL drivers: the intro would play into the
# user's speakers, and a private PulseAudio would meet the user's own on the
# bus ("D-Bus name org.PulseAudio1 already taken") and exit. Sourced by the
# harnesses (desktop.sh, pulse_server.sh, run_in_x_server.sh, the Wine tests).
#
#   own_session DIR          forgets all of those: XDG_RUNTIME_DIR becomes DIR
#                            (made, private), the session bus and PulseAudio
#                            addresses point at nothing in it, and libpulse
#                            never starts a server; the X display and sound
#                            server a test starts afterwards are then all a
#                            program finds. Again later: only the addresses.
#   own_session_restore      the addresses of own_session again, after a test's
#                            sound server (and its bus) has gone
#   pulse_client_config DIR  a libpulse client.conf in DIR that never starts a
#                            server, in PULSE_CLIENTCONFIG

own_session_dir=${own_session_dir:-}

pulse_client_config() {
  mkdir -p "$1"
  printf 'autospawn = no\n' >"$1/client.conf"
  export PULSE_CLIENTCONFIG=$1/client.conf
}

own_session() {
  if [ -z "$own_session_dir" ]; then
    own_session_dir=$1
    mkdir -p "$own_session_dir"
    chmod 700 "$own_session_dir"
    local name
    for name in $(compgen -e); do
      case $name in PIPEWIRE_* | SDL_AUDIO* | SDL_VIDEO*) unset "$name" ;; esac
    done
    unset WAYLAND_DISPLAY PULSE_LATENCY_MSEC PULSE_SOURCE
  fi
  own_session_restore
}

own_session_restore() {
  [ -n "$own_session_dir" ] || return 0
  export XDG_RUNTIME_DIR=$own_session_dir
  # Unset, libdbus would look for a bus in XDG_RUNTIME_DIR and then start one
  # through the X server; an address with nothing behind it fails at once.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$own_session_dir/no-bus
  export PULSE_SERVER=unix:$own_session_dir/no-sound-server
  pulse_client_config "$own_session_dir"
}
