#!/usr/bin/env bash
# Runs the real snowfield in an Xvfb of its own and checks what a user meets:
# the start-up question answered No, the boot screen in the first second,
# the loading stripes, F1 (overlay), F3 (scan lines off), the noise look once
# the first row 0 is heard, Space to full screen at the screen size and back,
# Escape with exit code 0, and the sound recorded by SDL's disk audio driver
# against xm2wav's render of the same song. A second and third run end through
# the close box (WM_DELETE_WINDOW) and Alt+F4, each with exit code 0.
# Usage: intro_e2e.sh SNOWFIELD XM2WAV SONG.xm CLOSE_HELPER PCM_COMPARE WORK_DIR
# Exit 0 = passed, 1 = failed, 77 = skipped (a tool is missing).
set -u

snowfield=$1
xm2wav=$2
song=$3
close_helper=$4
pcm_compare=$5
work_dir=$6
title="Mandrel 2718 - snowfield cracktro"
screen_width=1024
screen_height=768
SKIP=77

failures=0
xvfb_pid=
app_pid=

say() { echo "e2e: $*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

stop_app() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -KILL "$app_pid" 2>/dev/null  # an SDL program ignores SIGTERM
  fi
  [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null
  app_pid=
}

cleanup() {
  stop_app
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    sleep 0.2
    kill -KILL "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

for tool in Xvfb xdotool xwininfo xwd convert; do
  command -v "$tool" >/dev/null 2>&1 || { say "SKIPPED: $tool is not installed"; exit $SKIP; }
done
for file in "$snowfield" "$xm2wav" "$song" "$close_helper" "$pcm_compare"; do
  [ -e "$file" ] || { say "FAIL: $file does not exist (build everything first)"; exit 1; }
done

rm -rf "$work_dir"
mkdir -p "$work_dir"
Xvfb -displayfd 3 -screen 0 ${screen_width}x${screen_height}x24 -nolisten tcp \
  3>"$work_dir/display" 2>"$work_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work_dir/display" ] && break
  sleep 0.05
done
[ -s "$work_dir/display" ] || { say "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(tr -d '\n' <"$work_dir/display")
export LP_NUM_THREADS=0
say "Xvfb on $DISPLAY"

now() { date +%s.%N; }
elapsed_since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.2f", a - b }'; }
less_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# Lines of `xwininfo -root -tree` for windows with the title: "ID WxH+X+Y".
titled_windows() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" |
    sed -E 's/^ *(0x[0-9a-f]+) .* ([0-9]+x[0-9]+)[+-][0-9]+[+-][0-9]+ +([+-][0-9]+[+-][0-9]+)$/\1 \2\3/'
}

# Waits until a titled window matches the pattern on its "ID WxH+X+Y" line;
# prints the line.
wait_window() {
  local pattern=$1 seconds=$2 line
  for _ in $(seq $((seconds * 20))); do
    line=$(titled_windows | grep -E "$pattern" | head -1)
    if [ -n "$line" ]; then
      echo "$line"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# A key held for a while, as a person presses it: the main loop reads the key
# table once per frame, so a press and release within one frame do nothing.
# The program's window has the keyboard focus, so XTEST input reaches it.
press() {
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
}

shot() { xwd -silent -id "$1" 2>/dev/null | convert xwd:- "$2" 2>/dev/null; }
pixel() { convert "$1" -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" -crop "1x1+$2+$3" info: 2>/dev/null; }
# One column of pixels, rows FROM..TO, one "r g b" line each.
column() {
  convert "$1" -crop "1x$(($4 - $3 + 1))+$2+$3" -depth 8 txt:- 2>/dev/null |
    sed -nE 's/^[0-9]+,[0-9]+: \(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/p'
}
near() {  # near "r g b" "r g b" tolerance
  local a=($1) b=($2)
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ ${d#-} -le $3 ] || return 1
  done
}

# The boot screen: the background colour under alternating scan lines, and
# the console frame's white left border.
check_boot() {
  local a b
  a=$(pixel "$1" 400 400)
  b=$(pixel "$1" 400 401)
  if ! { near "$a" "60 48 72" 3 && near "$b" "100 80 120" 3; } &&
     ! { near "$a" "100 80 120" 3 && near "$b" "60 48 72" 3; }; then
    return 1
  fi
  local border=($(pixel "$1" 1 250))
  [ "${border[0]}" -ge 180 ] && [ "${border[1]}" -ge 180 ] && [ "${border[2]}" -ge 180 ]
}

# Rows 4k+1 and 4k+2 lie in one stripe: how many of 40 such pairs at x = 400
# differ (scan lines on) and how many rows are not the boot colour.
stripe_pairs_differing() {
  column "$1" 400 241 400 | awk 'NR % 4 == 1 { a = $1 + $2 + $3 } NR % 4 == 2 { b = $1 + $2 + $3; d = a - b; if (d < 0) d = -d; if (d > 12) n++ } END { print n + 0 }'
}
rows_off_boot_colour() {
  column "$1" 400 241 400 | awk '{ if (!(($1 == 60 && $2 == 48 && $3 == 72) || ($1 == 100 && $2 == 80 && $3 == 120) || ($1 == 80 && $2 == 64 && $3 == 96))) n++ } END { print n + 0 }'
}

# Rows of the overlay's framed lines (5 and 12, no boot text beside them):
# how many are brighter in the overlay's frame column than at x = 400.
overlay_rows_brighter() {
  local rows=0 y left right
  for y in 74 78 82 186 190 194; do
    left=($(convert "$1" -crop 9x1+8+$y +repage -format "%[fx:int(255*maxima.r)] %[fx:int(255*maxima.g)] %[fx:int(255*maxima.b)]" info: 2>/dev/null))
    right=($(pixel "$1" 400 $y))
    if [ $((left[0] + left[1] + left[2] - right[0] - right[1] - right[2])) -ge 30 ]; then
      rows=$((rows + 1))
    fi
  done
  echo $rows
}

# The noise look: no console frame and a grainy picture.
check_noise() {
  local border=($(pixel "$1" 1 250))
  [ "${border[0]}" -lt 150 ] || return 1
  local spread
  spread=$(convert "$1" -crop 200x100+300+200 +repage -colorspace gray -format "%[fx:standard_deviation]" info: 2>/dev/null)
  [ -n "$spread" ] && less_than 0.03 "$spread"
}

# Starts the program and answers the question No; sets app_pid and main to
# the main window's "ID WxH+X+Y" line (empty when it did not appear).
start_windowed() {
  local audio_env=$1 started box
  main=
  started=$(now)
  env $audio_env "$snowfield" >"$work_dir/snowfield-$2.log" 2>&1 &
  app_pid=$!
  box=$(wait_window . 10) || { fail "$2: the start-up question did not appear"; stop_app; return; }
  say "$2: question after $(elapsed_since "$started") s: $box"
  xdotool key --window "${box%% *}" Escape
  main=$(wait_window ' 800x500' 10) || { fail "$2: no 800 x 500 window after answering No"; stop_app; }
}

wait_exit() {
  local name=$1 seconds=$2 code
  for _ in $(seq $((seconds * 20))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "$name: the program did not end"
    stop_app
    return
  fi
  wait "$app_pid"
  code=$?
  app_pid=
  if [ "$code" -eq 0 ]; then say "$name: exit code 0"; else fail "$name: exit code $code"; fi
}

# Run 1: the whole show, with the sound recorded.
played=$work_dir/played.raw
start_windowed "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$played" main
if [ -n "$main" ]; then
  window=${main%% *}
  shown=$(now)
  boot_seen=
  while less_than "$(elapsed_since "$shown")" 0.9; do
    shot "$window" "$work_dir/boot.png"
    if check_boot "$work_dir/boot.png"; then boot_seen=$(elapsed_since "$shown"); break; fi
    sleep 0.05
  done
  if [ -n "$boot_seen" ]; then say "boot screen at $boot_seen s"; else fail "no boot screen in the first second"; fi
  overlay_before=$(overlay_rows_brighter "$work_dir/boot.png")

  while less_than "$(elapsed_since "$shown")" 1.3; do sleep 0.05; done
  shot "$window" "$work_dir/stripes.png"
  differing=$(stripe_pairs_differing "$work_dir/stripes.png")
  off_boot=$(rows_off_boot_colour "$work_dir/stripes.png")
  say "stripes: $off_boot of 160 rows off the boot colour, $differing of 40 stripe row pairs apart"
  [ "$off_boot" -ge 80 ] || fail "no loading stripes between 1 and 3 s"
  [ "$differing" -ge 30 ] || fail "no scan lines over the stripes"

  press F1
  sleep 0.1
  shot "$window" "$work_dir/overlay.png"
  overlay_after=$(overlay_rows_brighter "$work_dir/overlay.png")
  say "overlay: $overlay_before of 6 rows brighter before F1, $overlay_after after"
  { [ "$overlay_after" -ge 5 ] && [ "$overlay_before" -le 1 ]; } || fail "F1 did not show the overlay"

  press F3
  sleep 0.1
  shot "$window" "$work_dir/no_scanlines.png"
  differing=$(stripe_pairs_differing "$work_dir/no_scanlines.png")
  say "F3: $differing of 40 row pairs apart"
  [ "$differing" -le 2 ] || fail "F3 did not hide the scan lines"
  press F3
  press F1

  noise_seen=
  for _ in $(seq 60); do
    shot "$window" "$work_dir/noise.png"
    if check_noise "$work_dir/noise.png"; then noise_seen=$(elapsed_since "$shown"); break; fi
    sleep 0.2
  done
  if [ -n "$noise_seen" ]; then say "noise look at $noise_seen s"; else fail "no noise look after the music started"; fi
  sleep 1.5
  shot "$window" "$work_dir/noise_later.png"

  press space
  full=$(wait_window " ${screen_width}x${screen_height}\\+0\\+0" 10) &&
    say "full screen: $full" || fail "Space did not go full screen at ${screen_width} x ${screen_height}"
  sleep 1
  if [ -n "$full" ]; then
    shot "${full%% *}" "$work_dir/full_screen.png"
    press space
  fi
  back=$(wait_window ' 800x500' 10) && say "windowed again: $back" || fail "Space did not come back to the window"
  window=${back%% *}
  sleep 4  # more song for the sound check
  press Escape
  wait_exit "Escape" 15

  "$xm2wav" "$song" "$work_dir/render.wav" --seconds 30 >"$work_dir/xm2wav.log" 2>&1 ||
    fail "xm2wav could not render the song"
  # At least 5 s of the song must have been heard and compared.
  "$pcm_compare" "$played" "$work_dir/render.wav" 220500 || fail "the sound played differs from xm2wav's render"
fi

# Run 2: the close box.
start_windowed "SDL_AUDIODRIVER=dummy" close
if [ -n "$main" ]; then
  sleep 0.5
  "$close_helper" "${main%% *}" || fail "could not send WM_DELETE_WINDOW"
  wait_exit "close box" 15
fi

# Run 3: Alt+F4.
start_windowed "SDL_AUDIODRIVER=dummy" alt_f4
if [ -n "$main" ]; then
  sleep 0.5
  press alt+F4
  wait_exit "Alt+F4" 15
fi

if [ "$failures" -eq 0 ]; then
  say "passed"
  exit 0
fi
say "$failures check(s) failed; screenshots and logs in $work_dir"
exit 1
