#!/usr/bin/env bash
# Installs what building, running and testing snowfield needs on Debian 12
# (bookworm), and nothing that a new machine is assumed to have already.
# Usage: scripts/install-deps.sh [run|web|release|runtime|release-check|test|root]
#   run:  build the intro and start it on a desktop
#   release: build the release folder and its zip (scripts/release.sh)
#   runtime: only what the released Linux programs need (docs/musicians.md)
#   release-check: the runtime and what the release's check drives
#         (tests/release/release_check.sh), with no compiler
#   root: make a fresh Debian 12 root for the tests (scripts/fresh-root-test.sh)
#   web:  build the web page and serve it (scripts/serve-web.sh)
#   test: everything the test suite drives as well (Xvfb, xdotool, Wine and
#         the MinGW cross compiler, a sound server, a window manager, the
#         peers of the benchmarks)
set -euo pipefail
mode=${1:-test}
case $mode in run | web | release | runtime | release-check | test | root) ;;
  *) echo "usage: $0 [run|web|release|runtime|release-check|test|root]" >&2; exit 2 ;;
esac

# Building and starting the intro. SDL's X11 message box, which asks the
# start-up question, draws with the X core fonts (xfonts-base); the wave-out's
# own PulseAudio stream loads libpulse at run time (libpulse0), declaring the
# calls it makes itself. libpulse-dev comes as a dependency of libsdl2-dev;
# it is named too, so that the list says everything the build tree has.
run_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpulse-dev libpulse0 libgl-dev libglu1-mesa-dev
  libgl1-mesa-dri xfonts-base)

# Unit, visual and sanitizer tests, the fuzzer, benchmarks and their peers.
unit_packages=(clang libclang-rt-14-dev libgtest-dev libosmesa6-dev zlib1g-dev
  libopenmpt-dev libxmp-dev)

# Real songs for the tracker engine's differential test (tests/tracker_diff),
# and its sink checks, from small Debian game packages: njam-data's use Amiga
# frequencies, heroes-sound-tracks' change speed, gemdropx's use the volume
# column on 16 channels, ballz-data's slide, vibrate and retrigger.
song_packages=(njam-data heroes-sound-tracks gemdropx ballz-data)

# The real program in an X server: screenshots, keys, windows, recordings.
# A window manager and a sound server of the tests' own (PulseAudio, or
# PipeWire with its PulseAudio server and session manager on a private session
# bus, each with a null sink recorded from its monitor) stand for a user's
# desktop. The tests' X helpers (closing a window, reading a frame back) link
# Xlib (libx11-dev). scripts/as-desktop.sh watches a session bus with
# dbus-monitor (dbus-bin).
desktop_packages=(xvfb xauth xdotool x11-utils x11-apps imagemagick ffmpeg procps
  openbox pulseaudio pulseaudio-utils pipewire wireplumber pipewire-pulse dbus-daemon dbus-bin libx11-dev)

# The Windows build and its run under Wine. 32-bit OpenGL under Wine needs
# the i386 GL libraries, which Wine only recommends; its sound goes to
# PulseAudio through the i386 libpulse. A packed exe is signed as a publisher
# signs one (osslsigncode, with a certificate made by openssl).
wine_packages=(g++-mingw-w64-i686 wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386
  libpulse0:i386 osslsigncode openssl)

# The web build and its tests: emscripten, and a headless Chromium driven from
# Node.js (Debian's, unless the machine has a Node.js with npm already), its
# WebGL on Mesa through EGL (libegl1), its sound going to a PulseAudio of the
# test's own.
web_packages=(emscripten ca-certificates chromium libegl1 pulseaudio pulseaudio-utils)
if ! command -v npm >/dev/null 2>&1; then web_packages+=(nodejs npm); fi
# Serving the page: emscripten, Node.js for the server, and OSMesa for the
# host build of the asset tools that the cross build runs.
serve_packages=(libosmesa6-dev emscripten)
if ! command -v node >/dev/null 2>&1; then serve_packages+=(nodejs); fi

# The release: the Windows programs (MinGW-w64), the page (as for serving it)
# and the musicians' guide as an HTML page (cmark-gfm, GitHub's Markdown with
# its tables). The zip is written by CMake itself.
release_packages=(g++-mingw-w64-i686 cmark-gfm "${serve_packages[@]}")

# What the released Linux programs need on a Debian 12 desktop, as
# docs/musicians.md lists it: SDL2 (which brings the X11, Wayland, PulseAudio
# and ALSA clients), OpenGL with Mesa's drivers (libgl1 brings them), GLU,
# and the X core fonts of the question box.
runtime_packages=(libsdl2-2.0-0 libgl1 libglu1-mesa xfonts-base)
# The release's check: an X server and the tools that find its windows, a
# sound server, Wine with its 32-bit GL and sound, Chromium with EGL, unzip,
# and Python for the page's server and the sound's comparison.
release_check_packages=(unzip xvfb xauth xdotool x11-utils procps pulseaudio pulseaudio-utils
  wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libpulse0:i386 chromium libegl1 python3)

# The host side of CI: the fresh root is made with mmdebstrap.
root_packages=(mmdebstrap)

packages=("${run_packages[@]}")
if [ "$mode" = root ]; then packages=("${root_packages[@]}"); fi
if [ "$mode" = runtime ]; then packages=("${runtime_packages[@]}"); fi
if [ "$mode" = release-check ]; then packages=("${runtime_packages[@]}" "${release_check_packages[@]}"); fi
if [ "$mode" = web ]; then packages+=("${serve_packages[@]}"); fi
if [ "$mode" = release ]; then packages+=("${release_packages[@]}"); fi
if [ "$mode" = test ]; then
  packages+=("${unit_packages[@]}" "${song_packages[@]}" "${desktop_packages[@]}" "${wine_packages[@]}" "${web_packages[@]}")
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# Several installs may run at once on one machine; wait for the lock.
apt_options=(-o DPkg::Lock::Timeout=600)

need_update=
if { [ "$mode" = test ] || [ "$mode" = release-check ]; } && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  need_update=1
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ -n "$need_update" ]; then
  [ ${#missing[@]} -gt 0 ] && echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -q \
    --no-install-recommends "${missing[@]}"
fi
