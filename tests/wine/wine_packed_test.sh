#!/usr/bin/env bash
# A cracktro packed by snowfield-pack.exe (under Wine, as a Windows user packs
# one; the same bytes as the Linux tool's) from the released snowfield.exe, run
# under Wine in an Xvfb of its own with openbox and a private PulseAudio whose
# sink's monitor is recorded: the question under the pack's title, the
# pack's song heard block by block against xm2wav's render of it (the
# program signed after it was packed, as a publisher signs it), and the end
# look (red ground) on screen when the song's last order is heard. The
# looks of the other orders are reported, not judged: Wine's position runs
# ahead of its sink by a lead of its own (docs/wine-sound.md). Then the
# released snowfield.exe given the song as Explorer gives a dropped file, its
# quoted path with spaces on the command line: the song heard against the
# render from its start. Then each real song named, packed (by the Linux
# snowfield-pack, whose bytes are the Windows one's) and run under Wine: what
# the sink played sounds like the reference player's render of it
# (tests/support/reference_sound). Last, paths outside the ANSI code page and
# past MAX_PATH: the pack tool, the packed program and a given song in
# folders named in Cyrillic, Greek and CJK (see that section).
# Usage: wine_packed_test.sh SOURCE_DIR WINDOWS_BUILD_DIR WORK_DIR PCM_BLOCKS XM2WAV SNOWFIELD_PACK MAKE_USER_SONG
#        [OPENMPT_RENDER SOUND_COMPARE REAL_SONG...]
# Exit 0 = passed, 1 = failed (a missing tool fails too).
set -u

source_dir=$1
windows_build_dir=$2
work_dir=$3
pcm_blocks=$4
xm2wav=$5
snowfield_pack=$6
make_user_song=$7
OPENMPT_RENDER=${8:-}
SOUND_COMPARE=${9:-}
real_songs=("${@:10}")
released_exe=$windows_build_dir/snowfield.exe
pack_title="Tests Group - packed for Windows"
# The end look against the moment the last order's first frame was heard:
# Wine's position leads its sink by up to about 100 ms (here the looks came
# 49 ms early to 41 ms late), and a frame and the
# capture's step come after; below 15 frames a second the check is not made
# and the test fails, saying so.
EARLY_MS=150
LATE_MS=150
FPS_FLOOR=15

failures=0
xvfb_pid=
wm_pid=
wine_pid=

# shellcheck source=../support/pulse_server.sh
. "$source_dir/tests/support/pulse_server.sh"
# shellcheck source=../support/screen_looks.sh
. "$source_dir/tests/support/screen_looks.sh"
# shellcheck source=../support/reference_sound/reference_sound.sh
. "$source_dir/tests/support/reference_sound/reference_sound.sh"

say() { echo "wine packed: $*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }
die() { say "FAIL: $*"; exit 1; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

cleanup() {
  if [ -n "$capture_pid" ]; then kill -INT "$capture_pid" 2>/dev/null; wait "$capture_pid" 2>/dev/null; fi
  if [ -n "$wine_pid" ] && kill -0 "$wine_pid" 2>/dev/null; then
    kill -KILL "$wine_pid" 2>/dev/null
    wait "$wine_pid" 2>/dev/null
  fi
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then timeout 10 wineserver -k 2>/dev/null; fi
  pulse_stop
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
}
trap cleanup EXIT

for tool in wine wineboot wineserver winepath Xvfb xdotool xwininfo xprop xwd convert cmake ffmpeg openbox \
  pulseaudio pactl parec openssl osslsigncode; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is not installed (scripts/install-deps.sh test)"
done
for tool in "$pcm_blocks" "$xm2wav" "$snowfield_pack" "$make_user_song" \
  ${real_songs[0]:+"$OPENMPT_RENDER" "$SOUND_COMPARE"}; do [ -x "$tool" ] || die "$tool was not built"; done
for real_song in "${real_songs[@]}"; do
  [ -f "$real_song" ] || die "$real_song is missing (scripts/install-deps.sh test installs its package)"
done

mkdir -p "$work_dir"
if [ ! -f "$windows_build_dir/CMakeCache.txt" ]; then
  (cd "$source_dir" && cmake --preset windows >"$work_dir/windows-configure.log" 2>&1) ||
    { cat "$work_dir/windows-configure.log"; die "configuring the windows preset"; }
fi
(cd "$source_dir" && cmake --build --preset windows >"$work_dir/windows-build.log" 2>&1) ||
  { tail -40 "$work_dir/windows-build.log"; die "building the windows preset"; }
[ -f "$released_exe" ] || die "$released_exe was not built"

# The song, its render, and the pack made from the released program alone.
song=$work_dir/user-song.xm
"$make_user_song" "$song" >"$work_dir/orders.txt" || die "make_user_song"
mapfile -t order_frames < <(awk '{ print $4 }' "$work_dir/orders.txt")
"$xm2wav" "$song" "$work_dir/render.wav" --seconds 40 >"$work_dir/xm2wav.log" 2>&1 || die "xm2wav could not render $song"
rm -rf "$work_dir/release" "$work_dir/packed" "$work_dir/packed-on-linux"
mkdir -p "$work_dir/release"
cp "$released_exe" "$windows_build_dir/snowfield-pack.exe" "$work_dir/release/"
end_text=$source_dir/tests/user_song/end.txt
"$snowfield_pack" --song "$song" --end-text "$end_text" --title "$pack_title" \
  --out "$work_dir/packed-on-linux" --from "$work_dir/release" >"$work_dir/pack-linux.log" 2>&1 ||
  die "snowfield-pack: $(tail -2 "$work_dir/pack-linux.log" | tr '\n' ' ')"
exe=$work_dir/packed/snowfield.exe

# Off the session of whoever runs the tests: Wine and its sound find only
# what this test starts.
own_session "$work_dir/session"
display_file=$work_dir/display
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>"$work_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || die "Xvfb did not start: $(tail -1 "$work_dir/xvfb.log")"
export DISPLAY=:$(head -1 "$display_file")
openbox --sm-disable >"$work_dir/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LP_NUM_THREADS=2  # as the intro test: llvmpipe on every core starves Wine's sound thread
export WINEPREFIX=$work_dir/prefix
if [ ! -f "$WINEPREFIX/.snowfield-ready" ]; then
  rm -rf "$WINEPREFIX"
  say "creating the Wine prefix $WINEPREFIX"
  timeout 180 wineboot -i >"$work_dir/wineboot.log" 2>&1 ||
    die "Wine cannot create a 32-bit prefix here: $(tail -2 "$work_dir/wineboot.log" | tr '\n' ' ')"
  timeout 60 wineserver -w
  touch "$WINEPREFIX/.snowfield-ready"
fi
pulse_start "$work_dir/pulse" || die "no sound server"

# The pack as a Windows user makes it: snowfield-pack.exe from the release
# folder it sits in, under Wine; the same bytes as the Linux tool writes.
(cd "$work_dir" && timeout 120 wine release/snowfield-pack.exe --song user-song.xm --end-text "$(winepath -w "$end_text")" \
  --title "$pack_title" --out packed) >"$work_dir/pack.log" 2>&1 ||
  die "snowfield-pack.exe under Wine: $(tail -3 "$work_dir/pack.log" | tr '\n' ' ')"
say "snowfield-pack.exe: $(grep -m1 'bytes of program' "$work_dir/pack.log" | tr -d '\r')"
cmp -s "$exe" "$work_dir/packed-on-linux/snowfield.exe" ||
  fail "snowfield-pack.exe and the Linux snowfield-pack wrote different programs"

# Signed as a publisher signs (osslsigncode, a certificate of the test's
# own): the signature, appended by the signing, covers the pack and checks
# out; the signed program run below still plays its pack; packing into its
# folder names it; and a signed released program packs into an unsigned copy
# that signs as well.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work_dir/sign-key.pem" -out "$work_dir/sign-cert.pem" -days 2 \
  -subj "/CN=snowfield tests" >"$work_dir/sign.log" 2>&1 || die "openssl: $(tail -2 "$work_dir/sign.log")"
sign() {  # IN.exe OUT.exe, then verified
  rm -f "$2"
  osslsigncode sign -certs "$work_dir/sign-cert.pem" -key "$work_dir/sign-key.pem" -n snowfield -in "$1" -out "$2" \
    >>"$work_dir/sign.log" 2>&1 || die "osslsigncode sign $1: $(tail -2 "$work_dir/sign.log")"
  osslsigncode verify -CAfile "$work_dir/sign-cert.pem" -in "$2" >>"$work_dir/sign.log" 2>&1 ||
    fail "the signature of $2 does not verify: $(grep -i -m2 'mismatch\|fail' "$work_dir/sign.log")"
}
sign "$exe" "$work_dir/signed.exe"
say "signed: $(stat -c %s "$exe") bytes packed, $(stat -c %s "$work_dir/signed.exe") signed"
mv "$work_dir/signed.exe" "$exe"
rm -rf "$work_dir/signed-release" "$work_dir/from-signed" && mkdir -p "$work_dir/signed-release"
sign "$released_exe" "$work_dir/signed-release/snowfield.exe"
"$snowfield_pack" --song "$song" --title "$pack_title" --out "$work_dir/from-signed" --from "$work_dir/signed-release" \
  >"$work_dir/from-signed.log" 2>&1 || fail "packing a signed release: $(tail -2 "$work_dir/from-signed.log")"
sign "$work_dir/from-signed/snowfield.exe" "$work_dir/from-signed/signed.exe"
mv "$work_dir/from-signed/signed.exe" "$work_dir/from-signed/snowfield.exe"
for folder in packed from-signed; do
  rm -rf "$work_dir/repacked" && mkdir -p "$work_dir/repacked" && cp "$work_dir/$folder/snowfield.exe" "$work_dir/repacked/"
  "$snowfield_pack" --song "$song" --out "$work_dir/repacked" --from "$work_dir/release" >"$work_dir/repack.log" 2>&1 &&
    grep -qF "titled \"$pack_title\", which this one replaces" "$work_dir/repack.log" ||
    fail "the pack of the signed $folder/snowfield.exe is not found: $(tr '\n' ' ' <"$work_dir/repack.log")"
done

# Top-level windows with the title, as "id width height x y".
titled_windows() {
  xwininfo -root -tree 2>/dev/null |
    awk -v t="\"$1\":" 'index($0, t) { if (match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+/)) {
      split(substr($0, RSTART, RLENGTH), g, /[x+ ]+/); print $1, g[1], g[2], g[5], g[6] } }' | sort -k2n
}

# The question box under TITLE (a window far smaller than the program's) of
# the program wine_pid runs, within 30 s; sets box.
wait_question() {
  box=
  for _ in $(seq 300); do
    box=$(titled_windows "$1" | awk '$2 < 640 && $3 < 400' | head -1)
    [ -n "$box" ] && return 0
    kill -0 "$wine_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

STAMP_COMMAND="$pcm_blocks stamp $work_dir/packed.raw $work_dir/packed.stamps" pulse_record "$work_dir/packed.raw" ||
  die "cannot record the sink"
started=$(now)
wine "$exe" >"$work_dir/wine.log" 2>&1 &
wine_pid=$!
wait_question "$pack_title" || die "no question under the pack's title within 30 s ($(titled_windows ERROR | head -1))"
say "the question under \"$pack_title\" after $(elapsed "$started") s"
sleep 0.3  # Wine focuses the box once it is mapped
xdotool key Escape
window=
for _ in $(seq 200); do
  window=$(titled_windows "$pack_title" | awk '$2 >= 640' | tail -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || die "no display window under the pack's title after answering No"
shown_at=$(now)
read -r window_id width height x y <<<"$window"
say "display window $window_id ${width}x${height} at $x,$y"
start_capture $((x + width / 2 - 32)) $((y + height / 2 - 32)) "$work_dir/screen.txt"
# One pass from the music's start at 3 s (9.6 s) and into the loop.
while awk -v e="$(elapsed "$shown_at")" 'BEGIN { exit !(e < 14.5) }'; do sleep 0.1; done
xwd -silent -id "$window_id" 2>/dev/null | convert xwd:- "$work_dir/loop.png" 2>/dev/null
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
for _ in $(seq 100); do kill -0 "$wine_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$wine_pid" 2>/dev/null; then
  fail "the program did not end on Escape"
else
  wait "$wine_pid"
  code=$?
  [ "$code" = 0 ] && say "Escape: exit code 0" || fail "Escape: exit code $code"
fi
wine_pid=
pulse_stop_recording
stop_capture "$work_dir/screen.txt"

# The sound: every block the render in order from the first heard one; the
# silence Wine puts in when its stream comes late is Wine's and only told.
heard_args=()
for frame in "${order_frames[@]}"; do heard_args+=(--heard-at $((frame + 1))); done
"$pcm_blocks" compare "$work_dir/packed.raw" "$work_dir/render.wav" --stamps "$work_dir/packed.stamps" \
  "${heard_args[@]}" >"$work_dir/compare.txt" 2>&1 || die "pcm_blocks could not compare"
summary=$(grep '^summary' "$work_dir/compare.txt")
say "sound: $summary"
value() { echo "$summary" | sed -nE "s/.* $1=([0-9-]+).*/\\1/p"; }

# The end of run NAME after Escape: the program killed (and a fail) if it is
# still there, the recording stopped.
end_wine_run() {
  kill -0 "$wine_pid" 2>/dev/null && { kill -KILL "$wine_pid" 2>/dev/null; fail "$1: the program did not end on Escape"; }
  wait "$wine_pid" 2>/dev/null
  wine_pid=
  pulse_stop_recording
}

# NAME.raw against the render, as LABEL: at least MIN_BLOCKS blocks (SECONDS
# s) of SONG heard, every one the render in order.
check_render_heard() {
  local name=$1 label=$2 min_blocks=$3 seconds=$4 what=$5
  "$pcm_blocks" compare "$work_dir/$name.raw" "$work_dir/render.wav" --stamps "$work_dir/$name.stamps" \
    >"$work_dir/$name-compare.txt" 2>&1 || { fail "$name: pcm_blocks could not compare"; return 1; }
  summary=$(grep '^summary' "$work_dir/$name-compare.txt")
  say "$label: sound: $summary"
  [ "$(value blocks)" -ge "$min_blocks" ] 2>/dev/null || fail "$name: less than $seconds s of $what was heard"
  { [ "$(value stale)" = 0 ] && [ "$(value realignments)" = 0 ] && [ "$(value foreign)" = 0 ]; } ||
    fail "$name: the sound is not $what's render in order"
}
[ "$(value first_sound)" -ge 0 ] 2>/dev/null || die "the recording is all silence: no music was heard"
[ "$(value blocks)" -ge 500 ] 2>/dev/null || fail "less than 10 s of the packed song was heard"
[ "$(value stale)" = 0 ] || fail "$(value stale) stale blocks"
[ "$(value realignments)" = 0 ] || fail "the stream realigned $(value realignments) times"
[ "$(value foreign)" = 0 ] || fail "$(value foreign) blocks are not the packed song"

# The looks: white where an order flashes, red from the last order on.
events=$(look_events "$work_dir/screen.txt")
fps=$(echo "$events" | awk '$1 == "fps" { print $2 }')
say "the capture saw ${fps:-no} frames a second"
awk -v f="${fps:-0}" -v floor=$FPS_FLOOR 'BEGIN { exit !(f >= floor) }' ||
  fail "${fps:-no} frames a second, below the $FPS_FLOOR the end look is checked at"
heard_at() { awk -v f="$1" '$1 == "heard" && $4 == f && $0 ~ /unix time/ { print $NF }' "$work_dir/compare.txt"; }
for i in "${!order_frames[@]}"; do
  kind=flash
  [ "$i" = 4 ] && kind=red
  heard=$(heard_at $((order_frames[i] + 1)))
  [ -n "$heard" ] || { [ "$i" = 4 ] && fail "the last order's first frame was never heard"; continue; }
  shown=$(echo "$events" | awk -v k=$kind -v h="$heard" '$1 == k && $2 >= h - 0.5 { print $2; exit }')
  if [ -z "$shown" ]; then
    [ "$i" = 4 ] && fail "no end look after the last order was heard" || say "order position $i: no $kind seen"
    continue
  fi
  awk -v s="$shown" -v h="$heard" -v e=$EARLY_MS -v l=$LATE_MS -v i="$i" -v k=$kind 'BEGIN { d = (s - h) * 1000
    printf "wine packed: order position %d: %s look %+.1f ms from when it was heard%s\n", i, k, d,
      (i == 4 ? sprintf(" (allowed -%d to +%d)", e, l) : "")
    exit !(i != 4 || (d >= -e && d <= l)) }' || fail "the end look is out of step with the last order's sound"
done

# --- The released program with a dropped file's command line ---------------
dropped_dir="$work_dir/My Music"
mkdir -p "$dropped_dir"
cp "$song" "$dropped_dir/user song.xm"
dropped_path=$(winepath -w "$dropped_dir/user song.xm" 2>/dev/null)
[ -n "$dropped_path" ] || die "winepath gave no Windows path for $dropped_dir"
STAMP_COMMAND="$pcm_blocks stamp $work_dir/dropped.raw $work_dir/dropped.stamps" pulse_record "$work_dir/dropped.raw" ||
  die "cannot record the sink"
# wine passes each argument on, quoted when it has spaces, as Explorer quotes
# a dropped file's path: the program splits its command line itself.
wine "$released_exe" "$dropped_path" >"$work_dir/wine-dropped.log" 2>&1 &
wine_pid=$!
if ! wait_question "Mandrel 2718 - snowfield cracktro"; then
  fail "dropped: no question ($(titled_windows ERROR | head -1); $(head -c 200 "$work_dir/wine-dropped.log"))"
else
  sleep 0.3
  xdotool key Escape
  sleep 8  # the music from 3 s on
  xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
  for _ in $(seq 100); do kill -0 "$wine_pid" 2>/dev/null || break; sleep 0.1; done
fi
end_wine_run dropped
check_render_heard dropped "dropped \"$dropped_path\"" 200 4 "the dropped song"

# --- Paths outside the ANSI code page, and past MAX_PATH -------------------
# Folders and files named in Cyrillic, Greek and CJK, which the A calls turn
# into '?': snowfield-pack.exe in such a folder packs a song and a boot text
# from others; the packed program plays its pack from each script's folder;
# the released program plays a song given from one; and a packed program in
# a folder deeper than MAX_PATH (260) plays with a song from there.
# Wine takes its arguments in the locale's charset: UTF-8 here.
export LC_ALL=C.UTF-8
paths_dir=$work_dir/paths
rm -rf "$paths_dir"
release_dir=$paths_dir/Выпуск
greek_dir=$paths_dir/Μουσική
cjk_dir=$paths_dir/歌
cyrillic_dir=$paths_dir/Музыка2
mkdir -p "$release_dir" "$greek_dir" "$cjk_dir"
cp "$released_exe" "$windows_build_dir/snowfield-pack.exe" "$release_dir/"
cp "$song" "$greek_dir/Τραγούδι.xm"
cp "$source_dir/tests/user_song/boot.txt" "$cjk_dir/起動.txt"
"$snowfield_pack" --song "$song" --boot-text "$source_dir/tests/user_song/boot.txt" --end-text "$end_text" \
  --title "$pack_title" --out "$work_dir/paths-on-linux" --from "$work_dir/release" >"$work_dir/paths-pack-linux.log" 2>&1 ||
  die "snowfield-pack: $(tail -2 "$work_dir/paths-pack-linux.log" | tr '\n' ' ')"
(cd "$paths_dir" && timeout 120 wine "Выпуск/snowfield-pack.exe" --song "Μουσική\Τραγούδι.xm" --boot-text "歌/起動.txt" \
  --end-text "$(winepath -w "$end_text")" --title "$pack_title" --out "Музыка2") >"$work_dir/paths-pack.log" 2>&1
code=$?
if [ "$code" != 0 ] || [ ! -f "$cyrillic_dir/snowfield.exe" ]; then
  fail "snowfield-pack.exe from Выпуск with Greek and CJK inputs: exit $code: $(tail -3 "$work_dir/paths-pack.log" | tr '\n' ' ')"
  mkdir -p "$cyrillic_dir"
  cp "$work_dir/paths-on-linux/snowfield.exe" "$cyrillic_dir/snowfield.exe"  # the runs below still run
else
  cmp -s "$cyrillic_dir/snowfield.exe" "$work_dir/paths-on-linux/snowfield.exe" ||
    fail "snowfield-pack.exe from Выпуск wrote another program than the Linux tool from the same inputs"
  say "snowfield-pack.exe in Выпуск: $(grep -m1 'bytes of program' "$work_dir/paths-pack.log" | tr -d '\r')"
fi
cp "$cyrillic_dir/snowfield.exe" "$greek_dir/snowfield.exe"
cp "$cyrillic_dir/snowfield.exe" "$cjk_dir/snowfield.exe"
# 8 folders of 31 characters under the work folder: past 300 UTF-16 units.
long_dir=$paths_dir
for i in 1 2 3 4 5 6 7 8; do long_dir+="/Очень-длинная-папка-с-музыкой-$i"; done
mkdir -p "$long_dir"
cp "$cyrillic_dir/snowfield.exe" "$long_dir/snowfield.exe"
cp "$song" "$long_dir/Песня.xm"
# By hand: winepath cuts a path at MAX_PATH. Wine's drive Z: is /.
long_song=Z:$(realpath "$long_dir/Песня.xm" | tr / '\\')
say "the deep folder's song is ${#long_song} characters long on Windows"
[ "${#long_song}" -gt 260 ] || fail "the deep folder's song path is not longer than MAX_PATH"

# Runs EXE (and its arguments) under Wine: the question under TITLE, No, the
# boot screen at half a second in NAME-boot.png, 5 s of music recorded and
# compared with the render, Escape. A refusal on stderr fails it.
run_path_case() {
  local name=$1 with_title=$2
  shift 2
  rm -f "$work_dir/$name-boot.png"
  STAMP_COMMAND="$pcm_blocks stamp $work_dir/$name.raw $work_dir/$name.stamps" pulse_record "$work_dir/$name.raw" ||
    { fail "$name: cannot record the sink"; return 1; }
  wine "$@" >"$work_dir/$name.log" 2>&1 &
  wine_pid=$!
  local shown=
  if ! wait_question "$with_title"; then
    fail "$name: no question under \"$with_title\" ($(titled_windows ERROR | head -1); $(tr -d '\r' <"$work_dir/$name.log" | grep -m2 snowfield: | tr '\n' ' '))"
  else
    sleep 0.3
    xdotool key Escape
    local window=
    for _ in $(seq 200); do
      window=$(titled_windows "$with_title" | awk '$2 >= 640' | tail -1)
      [ -n "$window" ] && break
      sleep 0.1
    done
    if [ -z "$window" ]; then
      fail "$name: no display window after answering No"
    else
      shown=$(now)
      sleep 0.5
      xwd -silent -id "${window%% *}" 2>/dev/null | convert xwd:- "$work_dir/$name-boot.png" 2>/dev/null
      while awk -v e="$(elapsed "$shown")" 'BEGIN { exit !(e < 8.5) }'; do sleep 0.1; done
      xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
    fi
  fi
  for _ in $(seq 100); do kill -0 "$wine_pid" 2>/dev/null || break; sleep 0.1; done
  end_wine_run "$name"
  if tr -d '\r' <"$work_dir/$name.log" | grep -q '^snowfield: '; then
    fail "$name: $(tr -d '\r' <"$work_dir/$name.log" | grep -m1 '^snowfield: ')"
  fi
  [ -n "$shown" ] || return 1
  check_render_heard "$name" "$name" 150 3 "the song"
}

# The pack's boot text in place of the built-in one on the boot screen of
# NAME (the first lines), the rest of the console as the released one's.
check_boot_text() {
  local name=$1 text rest
  [ -f "$work_dir/$name-boot.png" ] && [ -f "$work_dir/path-dropped-boot.png" ] || return 0
  text=$(compare -metric AE -crop 700x40+20+28 "$work_dir/path-dropped-boot.png" "$work_dir/$name-boot.png" null: 2>&1)
  rest=$(compare -metric AE -crop 700x200+20+250 "$work_dir/path-dropped-boot.png" "$work_dir/$name-boot.png" null: 2>&1)
  say "$name: boot screen against the released one's: $text pixels differ in the text's first lines, $rest below"
  { [ "${text:-0}" -gt 500 ] 2>/dev/null && [ "$rest" = 0 ]; } ||
    fail "$name: the boot screen does not show the pack's boot text"
}

run_path_case path-dropped "Mandrel 2718 - snowfield cracktro" "$release_dir/snowfield.exe" \
  "$(winepath -w "$greek_dir/Τραγούδι.xm")"
for dir in "$cyrillic_dir" "$greek_dir" "$cjk_dir"; do
  name=path-packed-$(basename "$dir")
  run_path_case "$name" "$pack_title" "$dir/snowfield.exe"
  check_boot_text "$name"
done
run_path_case path-long "$pack_title" "$long_dir/snowfield.exe" "$long_song"
check_boot_text path-long

# A file that is not a song, given from the CJK folder: refused for what it
# is, under its whole name, on stderr and in the ERROR box.
printf 'not a song' >"$cjk_dir/не песня.xm"
refused_path=Z:$(realpath "$cjk_dir/не песня.xm" | tr / '\\')
rm -f "$work_dir/path-refused-box.png"
wine "$release_dir/snowfield.exe" "$refused_path" >"$work_dir/path-refused.log" 2>&1 &
wine_pid=$!
box=
for _ in $(seq 100); do
  box=$(titled_windows ERROR | head -1)
  [ -n "$box" ] && break
  sleep 0.1
done
if [ -z "$box" ]; then
  fail "path-refused: no ERROR box"
else
  sleep 0.5
  xwd -silent -id "${box%% *}" 2>/dev/null | convert xwd:- "$work_dir/path-refused-box.png" 2>/dev/null
fi
said=$(tr -d '\r' <"$work_dir/path-refused.log" | grep -m1 '^snowfield: ')
expected="snowfield: $refused_path: not an XM file"
if [ "${said#"$expected"}" != "$said" ]; then say "path-refused: $said"; else
  fail "path-refused: stderr says \"$said\", not \"$expected...\""
fi
kill -KILL "$wine_pid" 2>/dev/null
wait "$wine_pid" 2>/dev/null
wine_pid=

# --- Real songs, each in a pack of its own, against the reference player ----
for real_song in "${real_songs[@]}"; do
  name=real-$(basename "$real_song" .xm)
  real_title="Tests Group - $(basename "$real_song" .xm)"
  rm -rf "$work_dir/$name"
  "$snowfield_pack" --song "$real_song" --title "$real_title" --out "$work_dir/$name" --from "$work_dir/release" \
    >"$work_dir/$name-pack.log" 2>&1 || { fail "$name: snowfield-pack: $(tail -2 "$work_dir/$name-pack.log" | tr '\n' ' ')"; continue; }
  pulse_record "$work_dir/$name.raw" || die "cannot record the sink"
  wine "$work_dir/$name/snowfield.exe" >"$work_dir/wine-$name.log" 2>&1 &
  wine_pid=$!
  if ! wait_question "$real_title"; then
    fail "$name: no question under \"$real_title\" ($(head -c 200 "$work_dir/wine-$name.log"))"
  else
    sleep 0.3
    xdotool key Escape
    sleep "$REFERENCE_PLAY_SECONDS"
    xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
    for _ in $(seq 100); do kill -0 "$wine_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  end_wine_run "$name"
  if result=$(reference_sound_check "$name" "$work_dir/$name.raw" "$real_song" "$work_dir"); then
    say "$result"
  else
    say "$result"
    fail "$name: the packed song does not sound like the reference at the sink"
  fi
done

if [ "$failures" -eq 0 ]; then say "passed"; exit 0; fi
say "$failures check(s) failed; logs in $work_dir"
exit 1
