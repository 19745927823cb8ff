#!/usr/bin/env bash
# Runs the real snowfield.exe under Wine in an Xvfb of its own and checks what
# a user meets: the start-up question answered No (800 x 500 window) and Yes
# (full screen), the boot screen, the look after the first pattern row (Wine
# has no sound device here, so the visuals follow the silent timeline), and
# both ways out: Escape and Alt+F4 with their exit codes. Then the build's
# mixer paths against its reference mixer (mixer_paths_check.exe).
# Usage: wine_intro_test.sh SOURCE_DIR WINDOWS_BUILD_DIR WORK_DIR
# Exit 0 = passed, 1 = failed, 77 = skipped because Wine cannot run here.
set -u

source_dir=$1
windows_build_dir=$2
work_dir=$3
exe=$windows_build_dir/snowfield.exe
title="Mandrel 2718 - snowfield cracktro"
SKIP=77

failures=0
xvfb_pid=
wine_pid=

say() { echo "wine test: $*"; }
skip() { say "SKIPPED: $*"; exit $SKIP; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

cleanup() {
  if [ -n "$wine_pid" ] && kill -0 "$wine_pid" 2>/dev/null; then
    kill -KILL "$wine_pid" 2>/dev/null
    wait "$wine_pid" 2>/dev/null
  fi
  # The prefix's own server ends its processes; it only serves this prefix.
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    timeout 10 wineserver -k 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

for tool in wine wineboot wineserver Xvfb xdotool xwininfo xwd convert cmake; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps.sh test)"
done
command -v i686-w64-mingw32-g++ >/dev/null 2>&1 || skip "the MinGW-w64 cross compiler is not installed"

# The executable under test: brought up to date through the windows preset.
if [ ! -f "$windows_build_dir/CMakeCache.txt" ]; then
  (cd "$source_dir" && cmake --preset windows >"$work_dir/windows-configure.log" 2>&1) ||
    { cat "$work_dir/windows-configure.log"; say "FAIL: configuring the windows preset"; exit 1; }
fi
(cd "$source_dir" && cmake --build --preset windows >"$work_dir/windows-build.log" 2>&1) ||
  { tail -40 "$work_dir/windows-build.log"; say "FAIL: building the windows preset"; exit 1; }
[ -f "$exe" ] || { say "FAIL: $exe was not built"; exit 1; }

# An X server on a display nobody uses; it tells us which one it took.
mkdir -p "$work_dir"
display_file=$work_dir/display
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" 2>"$work_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || skip "Xvfb did not start: $(tail -1 "$work_dir/xvfb.log")"
export DISPLAY=:$(head -1 "$display_file")

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$work_dir/prefix
if [ ! -f "$WINEPREFIX/.snowfield-ready" ]; then
  rm -rf "$WINEPREFIX"
  say "creating the Wine prefix $WINEPREFIX"
  if ! timeout 180 wineboot -i >"$work_dir/wineboot.log" 2>&1; then
    skip "Wine cannot create a 32-bit prefix here: $(tail -2 "$work_dir/wineboot.log" | tr '\n' ' ')"
  fi
  timeout 60 wineserver -w
  touch "$WINEPREFIX/.snowfield-ready"
fi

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

# A key held for a tenth of a second, as a finger would: the program acts on
# keys between frames, and a press released within one frame is not seen.
press_key() {
  xdotool keydown "$1"
  sleep 0.1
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
start_and_answer() {
  local key=$1 log=$2
  local started
  started=$(now)
  wine "$exe" >"$log" 2>&1 &
  wine_pid=$!
  local box=
  for _ in $(seq 300); do
    box=$(titled_windows | head -1)
    [ -n "$box" ] && break
    kill -0 "$wine_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$box" ] || { fail "no \"fullscreen mode?\" box within 30 s"; return 1; }
  say "question box after $(elapsed "$started") s"
  sleep 0.3  # Wine focuses the box once it is mapped
  xdotool key "$key"
  wait_for_display_window 640 100000 "the answer" || return 1
  say "display window after $(elapsed "$started") s"
}

# Waits up to 20 s for a display window whose width lies in [MIN, MAX) and
# for its GL surface; sets window_seen, surface, surface_width, surface_height.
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
    fail "no display window within 20 s of $what"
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

# Waits for the program to end and checks its exit code.
expect_exit() {
  local expected=$1 what=$2
  local code=
  for _ in $(seq 200); do
    kill -0 "$wine_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$wine_pid" 2>/dev/null; then
    fail "$what: the program was still running 20 s later"
    return
  fi
  wait "$wine_pid"
  code=$?
  wine_pid=
  [ "$code" = "$expected" ] || fail "$what: exit code $code, expected $expected"
  say "$what: exit code $code"
}

# The boot screen shows from the first frame; until then the surface is
# blank, so poll briefly until the top bar is drawn.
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

# Run 1: windowed, watched until the noise look, the debug overlay switched
# on, ended with Escape, which ends the program with exit code 0.
say "run 1: windowed"
if start_and_answer n "$work_dir/windowed.log"; then
  [ "$surface_width x $surface_height" = "800 x 500" ] ||
    fail "windowed client area is $surface_width x $surface_height, expected 800 x 500"
  shoot_boot_screen "$work_dir/windowed-boot.png"
  check_boot_screen "$work_dir/windowed-boot.png" 800 500 "$shot_seconds"
  # Music starts at 3 s; with no device the first row 0 is seen at once, and
  # the zoom it starts lasts 3.6 s.
  while awk -v e="$(elapsed "$window_seen")" 'BEGIN { exit !(e < 9) }'; do sleep 0.2; done
  shoot "$surface" "$work_dir/windowed-noise.png"
  check_noise_look "$work_dir/windowed-noise.png" 800 500
  # F1: the debug overlay (text formatted by the system's C library) frames
  # its lines with solid blocks in the top left corner, added at a fifth of
  # white over the dark band: about 50 levels brighter than the band alone.
  top_left_before=$(convert "$work_dir/windowed-noise.png" -crop 120x16+0+0 +repage \
    -format "%[fx:int(255*maxima)]" info:)
  press_key F1
  sleep 0.3
  shoot "$surface" "$work_dir/windowed-overlay.png"
  top_left_after=$(convert "$work_dir/windowed-overlay.png" -crop 120x16+0+0 +repage \
    -format "%[fx:int(255*maxima)]" info:)
  say "debug overlay: brightest top left pixel $top_left_before before F1, $top_left_after after"
  [ "$top_left_after" -ge $((top_left_before + 30)) ] ||
    fail "debug overlay: F1 drew no frame in the top left corner"
  press_key Escape
  expect_exit 0 "Escape"
fi

# Run 2: full screen at the desktop size, Space to go windowed (a teardown
# and a new window, context and textures), ended with Alt+F4 (WM_CLOSE, then
# WM_QUIT with exit code 0).
say "run 2: full screen"
if start_and_answer Return "$work_dir/fullscreen.log"; then
  [ "$surface_width x $surface_height" = "1920 x 1080" ] ||
    fail "full-screen surface is $surface_width x $surface_height, expected 1920 x 1080"
  shoot_boot_screen "$work_dir/fullscreen-boot.png"
  check_boot_screen "$work_dir/fullscreen-boot.png" "$surface_width" "$surface_height" "$shot_seconds"
  press_key space
  if wait_for_display_window 640 1000 "Space"; then
    [ "$surface_width x $surface_height" = "800 x 500" ] ||
      fail "window after Space is $surface_width x $surface_height, expected 800 x 500"
    shoot_boot_screen "$work_dir/toggled-boot.png"
    # The flags outlive the toggle: the stripes may already cover the interior.
    check_boot_screen "$work_dir/toggled-boot.png" 800 500 99
  fi
  xdotool key alt+F4
  expect_exit 0 "Alt+F4"
fi

# Run 3: the mixer paths of this 32-bit build (AVX2 where the CPU has it)
# against its reference mixer, with what the two-second pre-fill costs on each.
say "run 3: mixer paths"
if [ ! -f "$windows_build_dir/mixer_paths_check.exe" ]; then
  fail "mixer paths: $windows_build_dir/mixer_paths_check.exe was not built"
elif (cd "$windows_build_dir" &&
      timeout 300 wine mixer_paths_check.exe assets/generated/snowfield.xm) >"$work_dir/mixer_paths.log" 2>&1; then
  sed 's/^/wine test: /' "$work_dir/mixer_paths.log"
else
  cat "$work_dir/mixer_paths.log"
  fail "mixer paths: a path differs from the reference, or the check did not run"
fi

if [ "$failures" -ne 0 ]; then
  say "$failures check(s) failed; screenshots in $work_dir"
  exit 1
fi
say "passed; screenshots in $work_dir"
