#!/usr/bin/env bash
# The release as a musician gets it, on a Debian 12 machine with only the
# runtime packages that docs/musicians.md lists (install-deps.sh runtime)
# and what the checks drive (an X server, PulseAudio, Wine, Chromium, unzip
# and Python for the page's server):
#   unpacked  the zip unpacks into one folder whose files match SHA256SUMS,
#             and every library the Linux programs link is there;
#   packed    its snowfield-pack, with no --from, packs a song for all three;
#   linux     the packed snowfield in an Xvfb: its question under the pack's
#             title, answered No, then its window, and the song heard at a
#             PulseAudio sink block by block against the release's xm2wav's
#             render; Escape ends it with exit code 0;
#   no GL     with its GL library missing: the box, SDL's reason on stderr,
#             exit code 1; the same with libGLU.so.1 hidden;
#   wine      the packed snowfield.exe under Wine: its question under the
#             pack's title and its window; snowfield-pack.exe and xm2wav.exe
#             under Wine write what their Linux twins write;
#   web       the packed page served by `python3 -m http.server` in headless
#             Chromium: its question under the pack's title; the released
#             page opened as a file says it must be served.
# Usage: tests/release/release_check.sh ZIP   (as root or with sudo; installs
# what it needs first). Exit 0 = passed, 1 = failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 SNOWFIELD-VERSION.zip" >&2; exit 2; }
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
song=$repo/tests/fuzz/corpus/typical.xm
pack_title="Release Check"
started=$(date +%s)
failures=0
say() { echo "release check: $*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }
elapsed() { echo $(($(date +%s) - started)); }

# apt's lines would push the check's own report out of the end of CI's log:
# they are kept in a file and shown when the install fails.
install_log=$(mktemp "${TMPDIR:-/tmp}/snowfield-release-install.XXXXXX")
if ! "$repo/scripts/install-deps.sh" release-check >"$install_log" 2>&1; then
  tail -n 30 "$install_log"
  say "FAIL: could not install the packages"
  exit 1
fi
rm -f "$install_log"
say "installed in $(elapsed) s"

work=$(mktemp -d "${TMPDIR:-/tmp}/snowfield-release.XXXXXX")
xvfb_pid=
program_pid=
server_pid=
# shellcheck source=../support/pulse_server.sh
. "$repo/tests/support/pulse_server.sh"
cleanup() {
  local pid
  for pid in $program_pid $server_pid; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  if [ -d "$work/wine" ]; then WINEPREFIX=$work/wine timeout 10 wineserver -k 2>/dev/null; fi
  pulse_stop
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT

# --- unpacked
(cd "$work" && unzip -q "$zip") || { say "FAIL: $zip does not unpack"; exit 1; }
release=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'snowfield-*')
[ "$(echo "$release" | wc -l)" = 1 ] && [ -n "$release" ] || { say "FAIL: the zip is not one snowfield-VERSION folder"; exit 1; }
say "unpacked $(basename "$release"): $(cd "$release" && find . -type f | wc -l) files, $(stat -c %s "$zip") bytes zipped"
for file in snowfield snowfield.exe snowfield-pack snowfield-pack.exe xm2wav xm2wav.exe web/index.html \
    musicians.html SHA256SUMS; do
  [ -f "$release/$file" ] || fail "$file is not in the release"
done
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "files differ from SHA256SUMS"
for program in snowfield snowfield-pack xm2wav; do
  missing=$(ldd "$release/$program" 2>&1 | awk '/not found/ { print $1 }' | tr '\n' ' ')
  [ -z "$missing" ] || fail "$program: the runtime packages leave out $missing"
done

# --- packed
(cd "$work" && "$release/snowfield-pack" --song "$song" --title "$pack_title" --out packed) >"$work/pack.log" 2>&1 ||
  fail "snowfield-pack with no --from: $(tail -3 "$work/pack.log" | tr '\n' ' ')"
for file in snowfield snowfield.exe web/snowfield.pack web/index.html; do
  [ -s "$work/packed/$file" ] || fail "snowfield-pack wrote no $file"
done
"$release/xm2wav" "$song" "$work/render.wav" --seconds 20 >"$work/xm2wav.log" 2>&1 ||
  fail "xm2wav: $(tail -1 "$work/xm2wav.log")"

# --- the desktop: an X server of its own and a PulseAudio with a null sink.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { say "FAIL: Xvfb did not start: $(tail -1 "$work/xvfb.log")"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
pulse_start "$work/pulse" || { say "FAIL: no sound server"; exit 1; }

# "ID WxH" of each top-level window with the title TITLE.
titled() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\":" |
    sed -E 's/^ *(0x[0-9a-f]+) .* ([0-9]+x[0-9]+)[+-].*/\1 \2/'
}
# Waits up to $2 tenths of a second, while program_pid runs, for a window
# titled $1: the program's (640 pixels wide or more: the intro's 800 x 500,
# with Wine's own frame under Wine), or with $3 = "box", one smaller; prints it.
wait_window() {
  local found _
  for _ in $(seq "$2"); do
    found=$(titled "$1" | awk -v box="${3:-}" '{ split($2, size, "x") }
      (box == "box") == (size[1] < 640) { print; exit }')
    [ -n "$found" ] && { echo "$found"; return 0; }
    kill -0 "$program_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Ends program_pid by Escape on its window; sets code to its exit code.
end_program() {
  xdotool key --window "${1%% *}" Escape 2>/dev/null
  for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && kill -KILL "$program_pid"
  wait "$program_pid"
  code=$?
  program_pid=
}

# The program just started (program_pid, its stderr in ERR) refused, as NAME:
# No to the question, then an ERROR box that ends it with exit code 1 and a
# line matching PATTERN on stderr; killed after it if it is still there.
check_refused() {
  local name=$1 err=$2 pattern=$3 box error
  if box=$(wait_window "$pack_title" 300 box); then
    xdotool key --window "${box%% *}" Escape
    if error=$(wait_window ERROR 100 box); then
      end_program "$error"
      [ "$code" = 1 ] || fail "$name: exit code $code, not 1"
      grep -q "$pattern" "$err" || fail "$name: stderr does not name the library: $(tr '\n' ' ' <"$err")"
      say "$name: the ERROR box, exit code $code, and: $(grep -m1 "$pattern" "$err")"
    else
      fail "$name: no ERROR box: $(tr '\n' ' ' <"$err")"
    fi
  else
    fail "$name: no question: $(tr '\n' ' ' <"$err")"
  fi
  [ -n "$program_pid" ] && { kill -KILL "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; program_pid=; }
}

# --- linux
pulse_record "$work/linux.raw" || fail "cannot record the sink"
(cd "$work" && exec packed/snowfield) >"$work/linux.log" 2>&1 &
program_pid=$!
if box=$(wait_window "$pack_title" 300 box); then
  xdotool key --window "${box%% *}" Escape
  if window=$(wait_window "$pack_title" 100); then
    say "linux: the question and the window under \"$pack_title\""
    sleep 11  # the music starts 3 s after the window
    pulse_stop_recording  # before the end, which is no part of the song
    end_program "$window"
    [ "$code" = 0 ] || fail "linux: Escape ended the program with $code"
  else
    fail "linux: no window after the question: $(tail -3 "$work/linux.log" | tr '\n' ' ')"
  fi
else
  fail "linux: no question under \"$pack_title\": $(tail -3 "$work/linux.log" | tr '\n' ' ')"
fi
pulse_stop_recording
python3 "$here/heard.py" "$work/linux.raw" "$work/render.wav" 6 | sed 's/^/release check: linux: /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "linux: the sink did not hear the packed song"

# --- no GL: SDL is pointed at a GL library that is not there.
(cd "$work" && SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1 exec packed/snowfield) >"$work/nogl.log" 2>"$work/nogl.err" &
program_pid=$!
check_refused "no GL" "$work/nogl.err" 'the OpenGL window cannot be made: .*/nonexistent/libGL.so.1'

# --- no GLU: libGLU.so.1 hidden (as root, in a mount namespace of its own).
glu=$(ldconfig -p | awk '$1 == "libGLU.so.1" && /x86-64/ { print $NF; exit }')
if [ "$(id -u)" -ne 0 ] || [ -z "$glu" ]; then
  say "no GLU: not checked (needs root and libGLU.so.1)"
else
  # In a chroot, whose / is no mount point, unshare cannot make the mounts
  # private; there the bind mount also shows in the chroot's own tree
  # outside, so it is taken down as soon as the program ends.
  propagation=()
  unshare -m true 2>/dev/null || propagation=(--propagation unchanged)
  (cd "$work" && exec unshare -m "${propagation[@]}" sh -c \
    'mount --bind /dev/null "$0" || exit 99; packed/snowfield; code=$?; umount "$0"; exit $code' "$glu") \
    >"$work/noglu.log" 2>"$work/noglu.err" &
  program_pid=$!
  check_refused "no GLU" "$work/noglu.err" 'libGLU.so.1 cannot be loaded'
fi

# --- wine
export WINEPREFIX=$work/wine WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_started=$(date +%s)
timeout 180 wineboot -i >"$work/wineboot.log" 2>&1 && timeout 60 wineserver -w ||
  fail "wine: no prefix: $(tail -2 "$work/wineboot.log" | tr '\n' ' ')"
say "wine: prefix made in $(($(date +%s) - wine_started)) s"
(cd "$work" && exec wine packed/snowfield.exe) >"$work/wine.log" 2>&1 &
program_pid=$!
if box=$(wait_window "$pack_title" 600 box); then
  # With no window manager, the box gets the keys once it has the focus.
  sleep 0.3
  xdotool windowfocus "${box%% *}" 2>/dev/null
  sleep 0.2
  xdotool key Escape
  if window=$(wait_window "$pack_title" 200); then
    say "wine: the question and the window under \"$pack_title\""
    sleep 2
    end_program "$window"
    [ "$code" = 0 ] || fail "wine: Escape ended the program with $code"
  else
    fail "wine: no window after the question"
  fi
else
  fail "wine: no question under \"$pack_title\": $(tail -3 "$work/wine.log" | tr '\n' ' ')"
fi
[ -n "$program_pid" ] && { kill -KILL "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; program_pid=; }
cp "$song" "$work/song.xm"
(cd "$work" && timeout 120 wine "$release/snowfield-pack.exe" --song song.xm --title "$pack_title" --out packed-wine \
  && timeout 120 wine "$release/xm2wav.exe" song.xm render-wine.wav --seconds 20) >"$work/wine-tools.log" 2>&1 ||
  fail "wine: the tools: $(tail -3 "$work/wine-tools.log" | tr '\n' ' ')"
cmp -s "$work/packed/snowfield.exe" "$work/packed-wine/snowfield.exe" ||
  fail "wine: snowfield-pack.exe and snowfield-pack wrote different programs"
cmp -s "$work/render.wav" "$work/render-wine.wav" || fail "wine: xm2wav.exe and xm2wav rendered differently"
say "wine: snowfield-pack.exe and xm2wav.exe write what snowfield-pack and xm2wav write"

# --- web
chromium_dom() {
  local flags=(--headless=new --use-gl=angle --use-angle=gl-egl --ozone-platform=headless --virtual-time-budget=8000)
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  timeout 120 chromium "${flags[@]}" --dump-dom "$1" 2>>"$work/chromium.log"
}
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work/packed/web" && exec python3 -m http.server "$port" --bind 127.0.0.1) >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break; sleep 0.1; done
chromium_dom "http://127.0.0.1:$port/" >"$work/served.html"
if grep -q "id=\"snowfield-dialog-caption\">$pack_title<" "$work/served.html"; then
  say "web: the served page asks its question under \"$pack_title\""
else
  fail "web: the served page shows no question under the pack's title: $(grep -o '<p id="status"[^<]*' "$work/served.html")"
fi
chromium_dom "file://$release/web/index.html" >"$work/file.html"
if grep -q 'python3 -m http.server' "$work/file.html" && grep -q '<div id="served" role="alert">' "$work/file.html"; then
  say "web: the page opened as a file says it must be served"
else
  fail "web: the page opened as a file does not say it must be served"
fi

say "$failures failures in $(elapsed) s"
[ "$failures" -eq 0 ]
