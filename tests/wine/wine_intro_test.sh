#!/usr/bin/env bash
# Runs the real snowfield.exe under Wine in an Xvfb of its own and checks what
# a user meets, silent and with a sound server:
#   silent: no sound server (waveOutOpen fails), answered No: the boot screen,
#     the silent timeline's noise look, the debug overlay, Escape.
#   with sound: a private PulseAudio whose null sink is recorded, a window
#     manager; answered No: the timeline by the heard position (each order's
#     look on screen against the moment its first frame was heard), the
#     overlay's music position moving, the recording block by block against
#     the offline render, Escape; answered Yes: full screen, Space to go
#     windowed, Alt+F4. Each way out ends the program with exit code 0 within
#     a second and no sound after it.
#   the winmm probe (a known ramp through one looping header): what Wine and
#     the sink do to a stream that the program does not touch, and how far
#     waveOutGetPosition runs ahead of what the sink plays.
#   the build's mixer paths against its reference mixer.
# What Wine and the sound server do on their own is told in docs/wine-sound.md.
# Usage: wine_intro_test.sh SOURCE_DIR WINDOWS_BUILD_DIR WORK_DIR PCM_BLOCKS XM2WAV SONG_STATS
# Exit 0 = passed, 1 = failed (a missing tool fails too).
set -u

source_dir=$1
windows_build_dir=$2
work_dir=$3
pcm_blocks=$4
xm2wav=$5
song_stats=$6
exe=$windows_build_dir/snowfield.exe
probe=$windows_build_dir/winmm_probe.exe
song=$windows_build_dir/assets/generated/snowfield.xm
title="Mandrel 2718 - snowfield cracktro"
RATE=44100

failures=0
xvfb_pid=
wine_pid=
wm_pid=
capture_pid=
stage_started=$(date +%s.%N)

# shellcheck source=../support/pulse_server.sh
. "$source_dir/tests/support/pulse_server.sh"
# shellcheck source=../support/screen_looks.sh
. "$source_dir/tests/support/screen_looks.sh"

say() { echo "wine test: $*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }
die() { say "FAIL: $*"; exit 1; }

cleanup() {
  if [ -n "$wine_pid" ] && kill -0 "$wine_pid" 2>/dev/null; then
    kill -KILL "$wine_pid" 2>/dev/null
    wait "$wine_pid" 2>/dev/null
  fi
  if [ -n "$capture_pid" ]; then kill "$capture_pid" 2>/dev/null; wait "$capture_pid" 2>/dev/null; fi
  if [ -n "${load_probe_pid:-}" ]; then
    kill "$load_probe_pid" 2>/dev/null
    local server_pid
    for server_pid in "$work_dir"/load-*.server-pid; do
      [ -f "$server_pid" ] && kill "$(cat "$server_pid")" 2>/dev/null
    done
    wait "$load_probe_pid" 2>/dev/null
  fi
  # The prefix's own server ends its processes; it only serves this prefix.
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    timeout 10 wineserver -k 2>/dev/null
  fi
  pulse_stop
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

for tool in wine wineboot wineserver Xvfb xdotool xwininfo xprop xwd convert compare cmake ffmpeg openbox \
  pulseaudio pactl parec i686-w64-mingw32-g++; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is not installed (scripts/install-deps.sh test)"
done
for tool in "$pcm_blocks" "$xm2wav" "$song_stats"; do [ -x "$tool" ] || die "$tool was not built"; done

# The executables under test: brought up to date through the windows preset.
mkdir -p "$work_dir"
if [ ! -f "$windows_build_dir/CMakeCache.txt" ]; then
  (cd "$source_dir" && cmake --preset windows >"$work_dir/windows-configure.log" 2>&1) ||
    { cat "$work_dir/windows-configure.log"; die "configuring the windows preset"; }
fi
(cd "$source_dir" && cmake --build --preset windows >"$work_dir/windows-build.log" 2>&1) ||
  { tail -40 "$work_dir/windows-build.log"; die "building the windows preset"; }
for file in "$exe" "$probe" "$song"; do [ -f "$file" ] || die "$file was not built"; done

# Off the session of whoever runs the tests: Wine and its sound find only
# what this test starts.
own_session "$work_dir/session"
# An X server on a display nobody uses; it tells us which one it took.
display_file=$work_dir/display
rm -f "$display_file"
# -noreset: a server left with no client resets, and refuses a client that
# connects meanwhile (see start_x_server in tests/e2e/desktop.sh).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$display_file" 2>"$work_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || die "Xvfb did not start: $(tail -1 "$work_dir/xvfb.log")"
export DISPLAY=:$(head -1 "$display_file")

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Mesa's llvmpipe stands in for a graphics card here, and by default draws
# each frame on every core; Wine's sound thread, which feeds the server, then
# comes late over and over (a hundred times in 20 s). A card would leave the
# cores free, so llvmpipe gets two.
export LP_NUM_THREADS=2
export WINEPREFIX=$work_dir/prefix
if [ ! -f "$WINEPREFIX/.snowfield-ready" ]; then
  rm -rf "$WINEPREFIX"
  say "creating the Wine prefix $WINEPREFIX"
  if ! timeout 180 wineboot -i >"$work_dir/wineboot.log" 2>&1; then
    die "Wine cannot create a 32-bit prefix here: $(tail -2 "$work_dir/wineboot.log" | tr '\n' ' ')"
  fi
  timeout 60 wineserver -w
  touch "$WINEPREFIX/.snowfield-ready"
fi

# The song as the intro plays it, rendered offline by the same code.
"$xm2wav" "$song" "$work_dir/song.wav" --seconds 90 >"$work_dir/xm2wav.log" 2>&1 ||
  die "xm2wav could not render $song: $(tail -1 "$work_dir/xm2wav.log")"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# Top-level windows with the title, as "id width height", widest last.
titled_windows() {
  xwininfo -root -tree 2>/dev/null |
    awk -v t="\"$title\":" 'index($0, t) { if (match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+/)) {
      split(substr($0, RSTART, RLENGTH), g, /[x+]/); print $1, g[1], g[2] } }' | sort -k2n
}

# The GL surface of a top-level window: its largest child (or itself), as
# "id width height".
gl_surface() {
  local best
  best=$(xwininfo -id "$1" -tree 2>/dev/null |
    awk '/^ +0x[0-9a-f]+ / && match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+/) {
      split(substr($0, RSTART, RLENGTH), g, /[x+]/); print $1, g[1], g[2], g[1] * g[2] }' |
    sort -k4n | tail -1 | cut -d' ' -f1-3)
  if [ -n "$best" ]; then echo "$best"; else xwininfo -id "$1" |
    awk -v id="$1" '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print id, w, h }'; fi
}

# A key held for a tenth of a second (or $2 seconds), as a finger would: the
# program acts on keys between frames, and a press released within one frame
# is not seen.
press_key() {
  xdotool keydown "$1"
  sleep "${2:-0.1}"
  xdotool keyup "$1"
}

shoot() {
  rm -f "$2"
  xwd -silent -id "$1" 2>/dev/null | convert xwd:- "$2" 2>/dev/null
  [ -f "$2" ] || convert -size 1x1 xc:black "$2"  # not viewable yet: a blank picture
}

# "r g b" (0-255) of each "x,y" in the picture, one line each.
pixels() {
  local file=$1 format="" point
  shift
  for point in "$@"; do
    format+="%[fx:int(255*p{$point}.r+0.5)] %[fx:int(255*p{$point}.g+0.5)] %[fx:int(255*p{$point}.b+0.5)]\n"
  done
  convert "$file" -format "$format" info:
}

# The scan-line pass multiplies each row by 0.75 or by 0.75 + 128/255 (clamped),
# alternating row by row. Checks rows y and y + 1 at x against colour r g b
# (0-1) seen through that pass, and that the dark row's parity is the same for
# every check of one picture.
dark_parity=
expect_scanlined() {
  local file=$1 name=$2 x=$3 y=$4 r=$5 g=$6 b=$7
  local got
  got=$(pixels "$file" "$x,$y" "$x,$((y + 1))" | tr '\n' ' ')
  local verdict
  verdict=$(awk -v r="$r" -v g="$g" -v b="$b" -v got="$got" -v y="$y" 'BEGIN {
    split(got, p, " "); split(r " " g " " b, c, " ")
    for (i = 1; i <= 3; i++) {
      dark[i] = int(c[i] * 255 + 0.5) * 0.75
      bright[i] = int(c[i] * 255 + 0.5) * (0.75 + 128 / 255); if (bright[i] > 255) bright[i] = 255
    }
    first_dark = 1; second_dark = 1
    for (i = 1; i <= 3; i++) {
      if ((p[i] - dark[i]) ^ 2 > 9 || (p[i + 3] - bright[i]) ^ 2 > 9) first_dark = 0
      if ((p[i] - bright[i]) ^ 2 > 9 || (p[i + 3] - dark[i]) ^ 2 > 9) second_dark = 0
    }
    if (first_dark) print y % 2; else if (second_dark) print (y + 1) % 2; else print "none"
  }')
  if [ "$verdict" = none ]; then
    fail "$name at ($x, $y) and ($x, $((y + 1))): got rgb $got, expected ($r, $g, $b) under scan lines"
  elif [ -z "$dark_parity" ]; then
    dark_parity=$verdict
  elif [ "$verdict" != "$dark_parity" ]; then
    fail "$name at ($x, $y): dark scan line on rows of parity $verdict, elsewhere $dark_parity"
  fi
}

# The console frame of the boot screen at render size w x h (unit u = w / 400):
# white top bar above and below its two lines, white borders, and the two
# lines in the boot colour. The picture was taken SECONDS after the window
# appeared, which is later than the program's clock says.
check_boot_screen() {
  local file=$1 w=$2 h=$3
  local u=$((w / 400)) x=$((w / 4))
  dark_parity=
  expect_scanlined "$file" "top bar above its lines" "$x" 0 1 1 1
  expect_scanlined "$file" "upper line of the top bar" "$x" $((2 * u)) 0.3125 0.25 0.375
  expect_scanlined "$file" "lower line of the top bar" "$x" $((6 * u)) 0.3125 0.25 0.375
  expect_scanlined "$file" "top bar below its lines" "$x" $((8 * u)) 1 1 1
  expect_scanlined "$file" "left border" 0 $((h / 2)) 1 1 1
  expect_scanlined "$file" "right border" $((w - 1)) $((h / 2)) 1 1 1
  expect_scanlined "$file" "bottom border" $((w / 2)) $((h - 2)) 1 1 1
  # Before the program's first second the console's interior is the bare
  # background; later the loading stripes cover it.
  if awk -v e="$4" 'BEGIN { exit !(e < 0.95) }'; then
    expect_scanlined "$file" "console interior" $((3 * w / 4)) $((4 * h / 5)) 0.3125 0.25 0.375
  fi
}

# Mean of red and blue, and the mean brightness, of a region.
region_stats() {
  convert "$1" -crop "$2" +repage -format "%[fx:255*mean.r] %[fx:255*mean.b] %[fx:255*mean]" info:
}

# After order 0, row 0: no console frame, the background (0.0625, 0.0625,
# 0.125) under bright noise with a blue cast, and the dark bands that take
# the top and bottom edges down to an eighth.
check_noise_look() {
  local file=$1 w=$2 h=$3
  local centre top bottom
  centre=$(region_stats "$file" "$((w / 2))x$((h / 4))+$((w / 4))+$((3 * h / 8))")
  top=$(region_stats "$file" "${w}x$((h / 32))+0+0")
  bottom=$(region_stats "$file" "${w}x$((h / 32))+0+$((h - h / 32))")
  say "noise look: centre (red blue mean) $centre, top edge $top, bottom edge $bottom"
  local reason
  reason=$(awk -v c="$centre" -v t="$top" -v b="$bottom" 'BEGIN {
    split(c, cc, " "); split(t, tt, " "); split(b, bb, " ")
    if (cc[3] < 24) { print "the centre is dark (mean " cc[3] "): no noise layers"; exit 1 }
    if (cc[2] < cc[1] + 8) { print "the centre has no blue cast: red " cc[1] ", blue " cc[2]; exit 1 }
    if (tt[3] > 0.35 * cc[3] || bb[3] > 0.35 * cc[3]) {
      print "the edges are not darkened by the bands: " tt[3] " and " bb[3] " against " cc[3]; exit 1 }
  }') || fail "noise look: $reason"
  # The badge, added after the bands 2U from the right and bottom edges, has
  # white texels; the band-darkened noise beside it has none.
  local u=$((w / 400)) badge beside
  badge=$(convert "$file" -crop "$((16 * u))x$((16 * u))+$((w - 18 * u))+$((h - 18 * u))" +repage \
    -format "%[fx:int(255*maxima)]" info:)
  beside=$(convert "$file" -crop "$((16 * u))x$((16 * u))+$((w - 40 * u))+$((h - 18 * u))" +repage \
    -format "%[fx:int(255*maxima)]" info:)
  say "noise look: brightest badge pixel $badge, brightest beside it $beside"
  [ "$badge" -ge 180 ] && [ "$beside" -lt 160 ] ||
    fail "noise look: no bright badge in the lower right corner ($badge against $beside)"
  local frame
  frame=$(pixels "$file" "0,$((h / 2))" "0,$((h / 2 + 1))" | tr '\n' ' ')
  if [ "$frame" = "191 191 191 255 255 255 " ] || [ "$frame" = "255 255 255 191 191 191 " ]; then
    fail "noise look: the console frame's left border is still drawn"
  fi
}

# Starts the program, answers the question with KEY, and waits for its
# window; sets surface, surface_width, surface_height.

# Whether process $1 is $2 or started by it.
descends_from() {
  local pid=$1 ancestor=$2
  while [ -n "$pid" ] && [ "$pid" -gt 1 ]; do
    [ "$pid" = "$ancestor" ] && return 0
    pid=$(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null)
  done
  return 1
}

# The start-up question by what it is: a window of ours (its _NET_WM_PID is
# the program's) with the program's caption and the size of a message box.
question_box() {
  local id width height owner
  while read -r id width height; do
    [ "$width" -lt 640 ] && [ "$height" -lt 400 ] || continue
    owner=$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk '{ print $NF }')
    case $owner in *[!0-9]* | "") continue ;; esac
    descends_from "$owner" "$wine_pid" && { echo "$id $width $height"; return 0; }
  done < <(titled_windows)
  return 1
}

# Starts the program, answers the question with KEY, and waits for its
# window; sets surface, surface_width, surface_height, window_seen.
start_and_answer() {
  local key=$1 log=$2
  local started box=
  started=$(now)
  wine "$exe" >"$log" 2>&1 &
  wine_pid=$!
  for _ in $(seq 300); do
    box=$(question_box) && break
    kill -0 "$wine_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$box" ] || { fail "the question did not appear within 30 s"; return 1; }
  say "question box ($box) after $(elapsed "$started") s"
  # Pressed once, through the keyboard, once the box has the keyboard focus.
  # Under the window manager Wine's box gets it from the manager. Without
  # one X leaves the focus at PointerRoot and nobody moves it (a user would
  # click the box), so the harness sets it on the box. The box is looked up
  # again each time: on a prefix's first start Wine showed it at 378 x 273
  # and then as another X window of its final size, which took the focus.
  local id focused= _
  for _ in $(seq 100); do
    box=$(question_box) && id=${box%% *} || id=
    if [ -n "$id" ]; then
      [ "$(xdotool getwindowfocus 2>/dev/null)" = "$((id))" ] && { focused=1; break; }
      [ -n "$wm_pid" ] || xdotool windowfocus "$id" 2>/dev/null
    fi
    sleep 0.05
  done
  [ -n "$focused" ] || { fail "the question box never had the keyboard focus"; return 1; }
  press_key "$key"
  wait_for_display_window 640 100000 "the answer" || return 1
  say "display window after $(elapsed "$started") s"
}

wait_for_display_window() {
  local min=$1 max=$2 what=$3
  local window=
  for _ in $(seq 200); do
    window=$(titled_windows | awk -v min="$min" -v max="$max" '$2 >= min && $2 < max' | tail -1)
    [ -n "$window" ] && break
    kill -0 "$wine_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    if xwininfo -root -tree | grep -q '"ERROR":'; then fail "the program reported an error box"; fi
    xwininfo -root -tree >"$work_dir/windows-at-failure.txt" 2>&1
    fail "no display window within 20 s of $what (windows listed in $work_dir/windows-at-failure.txt)"
    return 1
  fi
  window_seen=$(now)
  # Wine gives the GL context a child window of its own once the pixel
  # format is set; until then the surface is the window itself.
  for _ in $(seq 30); do
    read -r surface surface_width surface_height <<<"$(gl_surface "${window%% *}")"
    [ "$surface" != "${window%% *}" ] && break
    sleep 0.1
  done
  say "display window $window, GL surface $surface: ${surface_width} x ${surface_height}"
}


shoot_boot_screen() {
  local file=$1 top_bar
  for _ in $(seq 30); do
    shoot "$surface" "$file"
    top_bar=$(pixels "$file" "$((surface_width / 4)),0" "$((surface_width / 4)),1" | sort | tr '\n' ' ')
    [ "$top_bar" = "191 191 191 255 255 255 " ] && break
    sleep 0.1
  done
  shot_seconds=$(elapsed "$window_seen")
  say "boot screen shot $shot_seconds s after the window appeared"
}


# The sound up to the key and not after the program: the last heard sound of
# recording $1 came no earlier than 0.1 s before the key went down (music
# that died before the key is heard as silence by the listener), and before
# the process was gone (with a block for the stamps' steps).
check_silent_after() {
  local name=$1 last
  last=$(awk '/^sound heard from unix time/ { print $NF }' "$work_dir/$name-compare.txt")
  [ -n "$last" ] || { fail "$name: no time for the last heard sound"; return; }
  awk -v l="$last" -v k="$key_at" -v e="$ended_at" -v n="$name" 'BEGIN {
    printf "wine test: %s: last sound heard %.3f s after the key went down, %.3f s before the process was gone\n", n, l - k, e - l
    exit !(l <= e + 0.02) }' || fail "$name: sound was heard after the program had ended"
  awk -v l="$last" -v k="$key_at" 'BEGIN { exit !(l >= k - 0.1) }' ||
    fail "$name: the sound had stopped before the key that ended the program: last heard $(awk -v l="$last" -v k="$key_at" 'BEGIN { printf "%.3f", k - l }') s before it"
}

# Whether process $1 still runs (a zombie that nobody has reaped does not).
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ]
}

# Presses KEYS (as xdotool names them) and checks that the program ends with
# exit code 0 within LIMIT seconds; sets key_at and ended_at (Unix seconds).
exit_with() {
  local keys=$1 what=$2 limit=$3 code took
  key_at=$(now)
  xdotool keydown "$keys"
  sleep 0.1
  xdotool keyup "$keys"
  for _ in $(seq 400); do
    running "$wine_pid" || break
    sleep 0.01
  done
  ended_at=$(now)
  if running "$wine_pid"; then
    fail "$what: the program was still running 4 s later"
    return
  fi
  wait "$wine_pid"
  code=$?
  wine_pid=
  took=$(awk -v a="$key_at" -v b="$ended_at" 'BEGIN { printf "%.2f", b - a }')
  say "$what: exit code $code, $took s after the key went down"
  [ "$code" = 0 ] || fail "$what: exit code $code, expected 0"
  awk -v t="$took" -v l="$limit" 'BEGIN { exit !(t <= l) }' ||
    fail "$what: the program took $took s to end, more than $limit s"
}

# A window manager for the runs with sound, as on a user's desktop.
start_window_manager() {
  openbox --sm-disable >"$work_dir/openbox.log" 2>&1 &
  wm_pid=$!
  # Ready once it has set up its screen (_NET_WORKAREA; see
  # start_window_manager in tests/e2e/desktop.sh).
  for _ in $(seq 100); do
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && return 0
    sleep 0.1
  done
  die "openbox did not start: $(tail -1 "$work_dir/openbox.log")"
}

# Records the mean Y, U and V of a 64 x 64 square at the centre of the GL
# surface, a hundred times a second, each with its wall-clock time.
capture_surface() {
  local file=$1 seconds=$2 x y
  read -r x y <<<"$(xwininfo -id "$surface" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } END { print x, y }')"
  start_capture $((x + surface_width / 2 - 32)) $((y + surface_height / 2 - 32)) "$file" "$seconds"
}

# Frame of the song at which each order begins (its row 0), from the rows of
# each order and the frames of a row (speed x the frames of a tick at its
# tempo); the song keeps one speed and tempo.
order_frames=()
read_order_frames() {
  local speed bpm
  speed=$(awk '/^ *speed/ { print $2 }' "$work_dir/xm2wav.log")
  bpm=$(awk '/^ *bpm/ { print $2 }' "$work_dir/xm2wav.log")
  mapfile -t order_frames < <("$song_stats" "$song" | awk -v speed="$speed" -v bpm="$bpm" -v rate=$RATE '
    /^ *order [0-9]+:/ { rows[n++] = $3 }
    END { tick = int(rate * 5 / (2 * bpm)); at = 0
          for (i = 0; i < n; i++) { print at; at += rows[i] * speed * tick } }')
  [ "${#order_frames[@]}" -ge 3 ] || die "song_stats gave no order table for $song"
  say "orders begin at song frames ${order_frames[*]} (speed $speed, $bpm BPM)"
}

# The recording block by block against the render. Fails on what the
# program would be to blame for: a stale block (a block not refilled in
# time), frames lost or repeated, sound that is not the song. Silence put in
# (Wine's stream came late, nothing lost) is Wine's as long as the intro met
# it no more often than the probe did at the same time on a server of its own
# (the load probe below). Two counts of one chance event, g in the probe's p
# seconds and k in the recording's s seconds, are compared as such counts
# are: of the k + g silences in all, each falls in the recording with chance
# s / (s + p), and k may be as large as that chance makes it in all but
# SILENCE_ALPHA of runs (the probe's 0 in 8 s beside a 5.5 s recording
# allows 7; its 20 in 30 s beside 30 s allows 45). None may be longer than
# 50 ms.
SILENCE_ALPHA=0.001
LONGEST_SILENCE_FRAMES=$((RATE / 20))
# The largest count of silences for $3 seconds of recording that the probe's
# $1 in $2 seconds allows.
silence_budget() {
  # The binomial terms in logarithms: (1 - q)^n alone underflows to 0 once
  # the counts run into the thousands, and the sum would never reach 1.
  awk -v g="$1" -v p="$2" -v s="$3" -v alpha=$SILENCE_ALPHA 'BEGIN {
    q = s / (s + p)
    if (q <= 0) { print 0; exit }
    for (k = 0; ; k++) {
      n = k + g; log_pmf = n * log(1 - q); below = 0
      for (i = 0; i < k; i++) { below += exp(log_pmf); log_pmf += log((n - i) / (i + 1) * q / (1 - q)) }
      if (1 - below < alpha) { print k - 1; exit }
    } }'
}
load_gaps=
load_seconds=
declare -A summary
check_recording() {
  local name=$1
  local log=$work_dir/$name-compare.txt
  shift
  "$pcm_blocks" compare "$work_dir/$name.raw" "$work_dir/song.wav" --stamps "$work_dir/$name.stamps" "$@" \
    >"$log" 2>&1 || { cat "$log"; fail "$name: pcm_blocks could not compare the recording"; return 1; }
  # The first few findings of each kind; the whole list is in the log.
  grep -E '^(recording|blocks|longest|sound heard)' "$log" | sed "s/^/wine test: $name: /"
  local kind
  for kind in realigned stale 'not the'; do
    grep "^$kind" "$log" | head -5 | sed "s/^/wine test: $name: /"
  done
  local gaps
  gaps=$(grep -c '^silence put in' "$log")
  summary=()
  local pair
  for pair in $(grep '^summary' "$log" | cut -d' ' -f2-); do summary[${pair%%=*}]=${pair#*=}; done
  say "$name: ${summary[gaps]} times silence put in by Wine (${summary[gap_frames]} frames in all, nothing lost)"
  [ "$gaps" -eq 0 ] || grep '^silence put in' "$log" | head -5 | sed "s/^/wine test: $name:   /"
  [ "${summary[first_sound]:--1}" -ge 0 ] || { fail "$name: the recording is all silence: no music was heard"; return 1; }
  [ "${summary[stale]}" -eq 0 ] || fail "$name: ${summary[stale]} stale blocks (the ring's content of a ring earlier)"
  [ "${summary[realignments]}" -eq 0 ] ||
    fail "$name: the stream realigned ${summary[realignments]} times (${summary[lost_frames]} frames lost, ${summary[repeated_frames]} repeated)"
  [ "${summary[foreign]}" -eq 0 ] || fail "$name: ${summary[foreign]} blocks are not the song"
  local budget seconds
  seconds=$(awk -v b="${summary[blocks]}" -v r=$RATE 'BEGIN { printf "%.1f", b * 884 / r }')
  if [ -z "$load_gaps" ]; then
    fail "$name: no load probe ran beside it, so its silence put in has no budget"
    budget=0
  else
    budget=$(silence_budget "$load_gaps" "$load_seconds" "$seconds")
  fi
  say "$name: silence put in ${summary[gaps]} times, allowed $budget (beside the load probe's ${load_gaps:-no} in ${load_seconds:-no} s, for $seconds s); the longest ${summary[longest_gap_frames]} frames, allowed $LONGEST_SILENCE_FRAMES"
  [ "${summary[gaps]}" -le "$budget" ] ||
    fail "$name: silence was put in ${summary[gaps]} times, more than the $budget that the load probe's own count beside it allows"
  [ "${summary[longest_gap_frames]}" -le "$LONGEST_SILENCE_FRAMES" ] ||
    fail "$name: a silence of ${summary[longest_gap_frames]} frames ($(awk -v f="${summary[longest_gap_frames]}" -v r=$RATE 'BEGIN { printf "%.1f", f * 1000 / r }') ms) was put in; at most 50 ms is Wine's"
  say "$name: exact and in order from the first heard block: $(awk -v b="${summary[blocks]}" -v r=$RATE \
    'BEGIN { printf "%.2f", b * 884 / r }') s, of which the longest run without silence put in is \
$(awk -v b="${summary[longest_run]}" -v r=$RATE 'BEGIN { printf "%.2f", b * 884 / r }') s"
}

# The song heard on across a toggle at Unix time $2 in recording $1 (its
# comparison asked --song-at-time for 0.5 s before and 1 s after it): the
# song, in order, at both moments (or silence put in there, which the budget
# counts), 1.5 s apart less what silence came between.
check_heard_across() {
  local name=$1 toggle=$2 before after
  before=$(grep '^song at unix time' "$work_dir/$name-compare.txt" | sed -n 1p)
  after=$(grep '^song at unix time' "$work_dir/$name-compare.txt" | sed -n 2p)
  say "$name: toggle at $toggle: ${before#song at } / ${after#song at }"
  local b a
  b=$(echo "$before" | sed -nE 's/.*song frame ([0-9]+)$/\1/p; /silence put in$/ s/.*/gap/p')
  a=$(echo "$after" | sed -nE 's/.*song frame ([0-9]+)$/\1/p; /silence put in$/ s/.*/gap/p')
  if [ -z "$b" ] || [ -z "$a" ]; then
    fail "$name: the song was not heard on across the Space toggle (0.5 s before it: ${before##*: }; 1 s after: ${after##*: })"
  elif [ "$b" != gap ] && [ "$a" != gap ] && [ $((a - b)) -le 0 ]; then
    fail "$name: across the Space toggle the song went from frame $b back to $a"
  fi
}

# The Unix time at which song frame $2 was heard in recording $1's comparison.
heard_at() {
  awk -v f="$2" '$1 == "heard" && $4 == f && $0 ~ /unix time/ { print $NF }' "$work_dir/$1-compare.txt"
}

# Silence Wine put in before recorded frame $2, in seconds.
gap_seconds_before() {
  awk -v at="$2" -v r=$RATE '/^silence put in at recorded frame/ { if ($7 + 0 < at) s += $14 }
    END { printf "%.4f", s / r }' "$work_dir/$1-compare.txt"
}
heard_recorded_frame() {
  awk -v f="$2" '$1 == "heard" && $4 == f && $0 ~ /recorded frame/ { print $8 }' "$work_dir/$1-compare.txt"
}

# When each order's look first shows in the capture: the flash of order 0,
# the flash of order 1 (the next flash at least 5 s on), the red of order 2.
# Prints "order unix_seconds" for each one seen, and the frame rate.
shown_orders() {
  awk 'NR > 1 && $2 != last_y { changes++ } { last_y = $2; if (NR == 1) first = $1; end = $1 }
    state == 0 && $2 > 200 { print 0, $1; state = 1; at = $1 }
    state == 1 && $2 > 200 && $1 > at + 5 { print 1, $1; state = 2; at = $1 }
    state == 2 && $4 > $3 + 20 && $1 > at + 5 { print 2, $1; state = 3 }
    END { if (end > first) printf "fps %.1f\n", changes / (end - first) }' "$1"
}

# The runs with sound check every order's look against the heard song. The
# visuals follow waveOutGetPosition, which under Wine runs ahead of the sink
# by the lead the probe measured. Silence Wine puts in does not add to it:
# the position counts what Wine has handed to the server, and stalls with it
# (the refill probe under load: four silences of 5 ms, the lead 69 to 94 ms
# throughout, no step after any of them). So shown - heard + lead must lie
# between one block early (a block's entry holds the row at its end) and two frames late
# (the first frame to read the new position starts within one frame and
# reaches the screen at its end), with 30 ms for the steps of the position
# (10 ms under Wine), of the capture (10 ms) and of the stamps. Order 0 is
# the exception: its look waits for the device to have played anything, and
# Wine counts 100 ms played at once while the sink starts on the first frame
# within a few ms of waveOutWrite, so no lead lies between its sound and its
# look. The frame that wrote the ring still has to reach the screen before
# the next one shows the flash: one frame more.
# Frames are taken at FPS_FLOOR, so the late bound is fixed: 163 ms (230 ms
# for order 0) however slow the machine. The frames of the 2 s before each
# look are counted in the capture, and below the floor the test fails,
# saying so, instead of timing the look against a bound that would have to
# grow.
FPS_FLOOR=15
# Frames a second in capture $1 over the 2 s up to Unix time $2: how often
# the centre's brightness changed.
frame_rate_before() {
  awk -v t="$2" '$1 > t - 2 && $1 <= t { if (n++ && $2 != last_y) changes++; last_y = $2 }
    END { printf "%.1f", changes / 2 }' "$1"
}
check_orders_against_heard() {
  local name=$1 lead_ms=$2 upto=$3 fps order shown heard frame gaps
  fps=$(shown_orders "$work_dir/$name-screen.txt" | awk '$1 == "fps" { print $2 }')
  say "$name: the capture saw ${fps:-no} frames a second"
  for order in $(seq 0 "$upto"); do
    shown=$(shown_orders "$work_dir/$name-screen.txt" | awk -v o="$order" '$1 == o { print $2 }')
    frame=${order_frames[$order]}
    [ "$order" -eq 0 ] && frame=1  # the song's frame 0 is silent
    heard=$(heard_at "$name" "$frame")
    if [ -z "$shown" ]; then
      # Each heard order starts at the first frame that hears it, however
      # slow the frames: a missing look means the picture lost the music.
      fail "$name: order $order's look never showed (the capture saw ${fps:-no} frames a second)"
      continue
    fi
    if [ -z "$heard" ]; then fail "$name: order $order's first frame ($frame) was never heard"; continue; fi
    fps=$(frame_rate_before "$work_dir/$name-screen.txt" "$shown")
    if awk -v f="$fps" -v floor=$FPS_FLOOR 'BEGIN { exit !(f < floor) }'; then
      fail "$name: order $order: $fps frames a second in the 2 s before its look, below the floor of $FPS_FLOOR: too slow to time it"
      continue
    fi
    gaps=$(gap_seconds_before "$name" "$(heard_recorded_frame "$name" "$frame")")
    awk -v s="$shown" -v h="$heard" -v l="$lead_ms" -v g="$gaps" -v fps="$fps" -v floor=$FPS_FLOOR -v o="$order" -v n="$name" 'BEGIN {
      if (o == 0) l = 0
      d = (s - h) * 1000; r = d + l; late = (o == 0 ? 3000 : 2000) / floor + 30
      printf "wine test: %s: order %d shown %+.1f ms from when it was heard; with the position lead %.1f ms: %+.1f ms (allowed -50 to %+.1f; %.1f frames a second before it; %.1f ms of silence put in before it)\n", n, o, d, l, r, late, fps, g * 1000
      exit !(r >= -50 && r <= late) }' || fail "$name: order $order's look is out of step with its sound"
  done
}

# --- The winmm probe: what Wine and the sink do to a looping header. ---
# Played into a sink that rewinds, the ramp of a header that is never
# refilled already shows losses; into one that does not, none, but silence
# put in when Wine's stream comes late; refilled the way the intro refills
# its ring, the ramp arrives as it was written, and the positions read give
# how far waveOutGetPosition runs ahead of what the sink plays.
"$pcm_blocks" ramp $((RATE * 12)) "$work_dir/ramp.raw"
"$pcm_blocks" ramp $((RATE * 12)) "$work_dir/ramp-looped.raw" --ring-frames 88400
probe_run() {
  local name=$1 mode=$2 reference=$3
  pulse_start "$work_dir/pulse-$name" || { fail "$name: the sound server did not start"; return 1; }
  STAMP_COMMAND="$pcm_blocks stamp $work_dir/$name.raw $work_dir/$name.stamps" pulse_record "$work_dir/$name.raw" ||
    fail "$name: could not record the sink"
  (cd "$work_dir" && timeout 60 wine "$probe" "$mode" 6 "$name-positions.txt") >"$work_dir/$name.log" 2>&1 ||
    fail "$name: the probe failed: $(tail -2 "$work_dir/$name.log" | tr '\n' ' ')"
  sed "s/^/wine test: $name: /" "$work_dir/$name.log"
  sleep 0.3
  pulse_stop
  "$pcm_blocks" compare "$work_dir/$name.raw" "$reference" --ring-frames 0 >"$work_dir/$name-compare.txt" 2>&1
  grep -E '^(blocks|longest|summary)' "$work_dir/$name-compare.txt" | sed "s/^/wine test: $name: /"
}
say "probe 1: the header looping unrefilled, into a sink that rewinds"
PULSE_SINK_REWINDS=1 probe_run probe-rewinding-sink loop "$work_dir/ramp-looped.raw"
say "probe 2: the header looping unrefilled, into a sink that does not rewind"
probe_run probe-loop loop "$work_dir/ramp-looped.raw"
say "probe 3: refilled block by block as the intro does"
probe_run probe-refill refill "$work_dir/ramp.raw"
for probe_name in probe-loop probe-refill; do
  grep -q ' stale=0 foreign=0 realignments=0 ' "$work_dir/$probe_name-compare.txt" ||
    fail "$probe_name: the ramp did not arrive as it was written (see $work_dir/$probe_name-compare.txt)"
done

# --- The load probe: while the intro plays in runs 2 and 3, the probe plays
# its ramp, refilled as the intro refills its ring, into a server of its own
# (a subshell keeps that server's settings apart from the intro's). Both
# streams then meet the same load, the intro's drawing on llvmpipe above
# all, and how often Wine's stream came late for the probe is how often it
# may for the intro (on 2 cores: 20 times in a 30 s run; the probes alone,
# before, met 1 in 12 s).
"$pcm_blocks" ramp $((RATE * 45)) "$work_dir/ramp-long.raw"
load_probe_pid=
start_load_probe() {
  local name=$1 seconds=$2
  (
    pulse_start "$work_dir/pulse-$name" || exit 1
    echo "$pulse_pid" >"$work_dir/$name.server-pid"
    STAMP_COMMAND="$pcm_blocks stamp $work_dir/$name.raw $work_dir/$name.stamps" pulse_record "$work_dir/$name.raw" ||
      { pulse_stop; exit 1; }
    (cd "$work_dir" && timeout $((seconds + 30)) wine "$probe" refill "$seconds" "$name-positions.txt") \
      >"$work_dir/$name.log" 2>&1
    code=$?
    sleep 0.3
    pulse_stop
    exit $code
  ) &
  load_probe_pid=$!
}
# Waits for the load probe and sets load_gaps and load_seconds from its
# recording (which must be the ramp as written, like the other probes').
finish_load_probe() {
  local name=$1 line
  load_gaps=
  load_seconds=
  [ -n "$load_probe_pid" ] || { fail "$name: the load probe did not start"; return 1; }
  wait "$load_probe_pid"
  local code=$?
  load_probe_pid=
  [ "$code" -eq 0 ] || { fail "$name: the load probe failed: $(tail -2 "$work_dir/$name.log" | tr '\n' ' ')"; return 1; }
  "$pcm_blocks" compare "$work_dir/$name.raw" "$work_dir/ramp-long.raw" --ring-frames 0 \
    >"$work_dir/$name-compare.txt" 2>&1
  line=$(grep '^summary' "$work_dir/$name-compare.txt")
  say "$name: $line"
  echo "$line" | grep -q ' stale=0 foreign=0 realignments=0 ' ||
    fail "$name: the ramp did not arrive as it was written (see $work_dir/$name-compare.txt)"
  load_gaps=$(echo "$line" | sed -nE 's/.* gaps=([0-9]+).*/\1/p')
  load_seconds=$(echo "$line" | awk '{ for (i = 2; i <= NF; i++) if ($i ~ /^blocks=/) printf "%.1f", substr($i, 8) * 884 / 44100 }')
  [ -n "$load_gaps" ] && awk -v s="$load_seconds" 'BEGIN { exit !(s > 1) }' ||
    { fail "$name: the load probe recorded no ramp"; load_gaps=; return 1; }
}
"$pcm_blocks" offset "$work_dir/probe-refill.raw" "$work_dir/probe-refill.stamps" \
  "$work_dir/probe-refill-positions.txt" >"$work_dir/probe-offset.txt" 2>&1
sed "s/^/wine test: probe-refill: /" "$work_dir/probe-offset.txt"
lead_ms=$(awk '/^summary/ { for (i = 2; i <= NF; i++) if ($i ~ /^offset_ms_median=/) print substr($i, 18) }' \
  "$work_dir/probe-offset.txt")
[ -n "$lead_ms" ] || { fail "probe-refill: no position lead measured"; lead_ms=0; }
say "waveOutGetPosition runs $lead_ms ms ahead of what the sink plays (median); the visuals run that much early"

# --- Run 1: silent. No sound server: waveOutOpen fails and the intro runs
# on the silent timeline; windowed, no window manager, ended with Escape.
say "run 1: silent, windowed"
pulse_unreachable "$work_dir/pulse-silent"
if start_and_answer n "$work_dir/silent.log"; then
  [ "$surface_width x $surface_height" = "800 x 500" ] ||
    fail "windowed client area is $surface_width x $surface_height, expected 800 x 500"
  shoot_boot_screen "$work_dir/silent-boot.png"
  check_boot_screen "$work_dir/silent-boot.png" 800 500 "$shot_seconds"
  # Music starts at 3 s; with no device the first row 0 is seen at once, and
  # the zoom it starts lasts 3.6 s.
  while awk -v e="$(elapsed "$window_seen")" 'BEGIN { exit !(e < 9) }'; do sleep 0.2; done
  shoot "$surface" "$work_dir/silent-noise.png"
  check_noise_look "$work_dir/silent-noise.png" 800 500
  # F1: the debug overlay frames its lines with solid blocks in the top left
  # corner, added at a fifth of white over the dark band.
  top_left_before=$(convert "$work_dir/silent-noise.png" -crop 120x16+0+0 +repage -format "%[fx:int(255*maxima)]" info:)
  press_key F1
  sleep 0.3
  shoot "$surface" "$work_dir/silent-overlay.png"
  top_left_after=$(convert "$work_dir/silent-overlay.png" -crop 120x16+0+0 +repage -format "%[fx:int(255*maxima)]" info:)
  say "debug overlay: brightest top left pixel $top_left_before before F1, $top_left_after after"
  [ "$top_left_after" -ge $((top_left_before + 30)) ] || fail "debug overlay: F1 drew no frame in the top left corner"
  # Without a window manager Wine's DestroyWindow waits about 2 s for the
  # unmapping that a window manager would confirm; the runs below have one.
  exit_with Escape "silent run, Escape" 3
fi

# --- Runs with sound, under a window manager. ---
read_order_frames
start_window_manager

# The overlay's music and timer lines (lines 8 and 9, U = 2) in two pictures
# half a second apart, over the end look's still background: they differ
# while the music position moves.
check_position_moving() {
  local name=$1 shot
  local differ
  press_key F1
  for shot in 1 2; do
    sleep 0.5
    shoot "$surface" "$work_dir/$name-overlay-$shot.png"
    convert "$work_dir/$name-overlay-$shot.png" -crop 140x32+4+134 +repage "$work_dir/$name-position-$shot.png"
  done
  differ=$(compare -metric AE "$work_dir/$name-position-1.png" "$work_dir/$name-position-2.png" null: 2>&1)
  say "$name: the overlay's music position lines differ in $differ pixels over half a second"
  [ "${differ:-0}" -gt 0 ] 2>/dev/null || fail "$name: the overlay's music position did not move"
}

say "run 2: with sound, windowed"
pulse_start "$work_dir/pulse-windowed" || die "the sound server did not start"
STAMP_COMMAND="$pcm_blocks stamp $work_dir/windowed.raw $work_dir/windowed.stamps" \
  pulse_record "$work_dir/windowed.raw" || fail "run 2: could not record the sink"
if start_and_answer n "$work_dir/windowed.log"; then
  [ "$surface_width x $surface_height" = "800 x 500" ] ||
    fail "windowed client area is $surface_width x $surface_height, expected 800 x 500"
  start_load_probe load-windowed 30
  capture_surface "$work_dir/windowed-screen.txt" 32
  shoot_boot_screen "$work_dir/windowed-boot.png"
  check_boot_screen "$work_dir/windowed-boot.png" 800 500 "$shot_seconds"
  # Until the music starts at 3 s the loading stripes run over the boot screen.
  while awk -v e="$(elapsed "$window_seen")" 'BEGIN { exit !(e < 2.5) }'; do sleep 0.1; done
  shoot "$surface" "$work_dir/windowed-stripes.png"
  check_boot_screen "$work_dir/windowed-stripes.png" 800 500 99
  stripes=$(region_stats "$work_dir/windowed-stripes.png" "64x64+368+218")
  bare=$(region_stats "$work_dir/windowed-boot.png" "64x64+368+218")
  say "run 2: console centre (red blue mean) $bare on the boot screen, $stripes under the stripes"
  awk -v a="$bare" -v b="$stripes" 'BEGIN { split(a, x, " "); split(b, y, " ")
    d = 0; for (i = 1; i <= 3; i++) d += (x[i] - y[i]) ^ 2; exit !(d > 100) }' ||
    fail "run 2: no loading stripes over the console 2.5 s after the window appeared"
  # Order 0 is heard from about 3 s: the noise look.
  while awk -v e="$(elapsed "$window_seen")" 'BEGIN { exit !(e < 8) }'; do sleep 0.2; done
  shoot "$surface" "$work_dir/windowed-noise.png"
  check_noise_look "$work_dir/windowed-noise.png" 800 500
  # Order 2 is heard about 24 s after the music starts; its fade takes 3.6 s.
  while awk -v e="$(elapsed "$window_seen")" 'BEGIN { exit !(e < 31.5) }'; do sleep 0.2; done
  shoot "$surface" "$work_dir/windowed-end.png"
  end_look=$(region_stats "$work_dir/windowed-end.png" "200x100+300+200")
  say "run 2: end look (red blue mean) $end_look"
  awk -v s="$end_look" 'BEGIN { split(s, c, " "); exit !(c[1] > c[2] + 40) }' || fail "run 2: no red end look"
  check_position_moving windowed
  exit_with Escape "run 2, Escape" 1
fi
sleep 0.5
stop_capture "$work_dir/windowed-screen.txt"
pulse_stop_recording
pulse_stop
finish_load_probe load-windowed
if check_recording windowed --heard-at 1 --heard-at "${order_frames[1]}" --heard-at "${order_frames[2]}"; then
  check_orders_against_heard windowed "$lead_ms" 2
  check_silent_after windowed
fi

say "run 3: with sound, full screen"
toggle_at=1  # a moment before any sound, until Space is pressed
pulse_start "$work_dir/pulse-fullscreen" || die "the sound server did not start"
STAMP_COMMAND="$pcm_blocks stamp $work_dir/fullscreen.raw $work_dir/fullscreen.stamps" \
  pulse_record "$work_dir/fullscreen.raw" || fail "run 3: could not record the sink"
if start_and_answer Return "$work_dir/fullscreen.log"; then
  [ "$surface_width x $surface_height" = "1920 x 1080" ] ||
    fail "full-screen surface is $surface_width x $surface_height, expected 1920 x 1080"
  start_load_probe load-fullscreen 8
  capture_surface "$work_dir/fullscreen-screen.txt" 10
  shoot_boot_screen "$work_dir/fullscreen-boot.png"
  check_boot_screen "$work_dir/fullscreen-boot.png" "$surface_width" "$surface_height" "$shot_seconds"
  while awk -v e="$(elapsed "$window_seen")" 'BEGIN { exit !(e < 7) }'; do sleep 0.2; done
  # Held for 0.3 s: the full-screen frames take up to 0.2 s here, and a key
  # that goes down and up between two frames is not seen.
  toggle_at=$(now)
  press_key space 0.3
  if wait_for_display_window 640 1000 "Space"; then
    [ "$surface_width x $surface_height" = "800 x 500" ] ||
      fail "window after Space is $surface_width x $surface_height, expected 800 x 500"
  fi
  sleep 1
  exit_with alt+F4 "run 3, Alt+F4" 1
fi
stop_capture "$work_dir/fullscreen-screen.txt"
pulse_stop_recording
pulse_stop
finish_load_probe load-fullscreen
if check_recording fullscreen --heard-at 1 \
  --song-at-time "$(awk -v t="$toggle_at" 'BEGIN { printf "%.6f", t - 0.5 }')" \
  --song-at-time "$(awk -v t="$toggle_at" 'BEGIN { printf "%.6f", t + 1 }')"; then
  check_orders_against_heard fullscreen "$lead_ms" 0
  check_heard_across fullscreen "$toggle_at"
  check_silent_after fullscreen
fi
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
wm_pid=

# --- The mixer paths of this 32-bit build (AVX2 where the CPU has it)
# against its reference mixer, with what the two-second pre-fill costs.
say "run 4: mixer paths"
if [ ! -f "$windows_build_dir/mixer_paths_check.exe" ]; then
  fail "mixer paths: $windows_build_dir/mixer_paths_check.exe was not built"
elif (cd "$windows_build_dir" &&
      timeout 300 wine mixer_paths_check.exe assets/generated/snowfield.xm) >"$work_dir/mixer_paths.log" 2>&1; then
  sed 's/^/wine test: /' "$work_dir/mixer_paths.log"
else
  cat "$work_dir/mixer_paths.log"
  fail "mixer paths: a path differs from the reference, or the check did not run"
fi

say "stage took $(elapsed "$stage_started") s"
if [ "$failures" -ne 0 ]; then
  say "$failures check(s) failed; pictures, recordings and logs in $work_dir"
  exit 1
fi
say "passed; pictures, recordings and logs in $work_dir"
