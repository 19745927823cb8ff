#!/usr/bin/env bash
# Runs the real snowfield in an Xvfb of its own and checks what a user meets:
# the start-up question answered No, the boot screen in the first second,
# the loading stripes, F1 (overlay), F3 (scan lines off), the noise look once
# the music plays (av_offset times it), Space to full screen at the screen size and back,
# Escape with exit code 0, and the sound recorded by SDL's disk audio driver
# against xm2wav's render of the same song, as a listener hears it (every
# block in order, no silence put in, the song playing up to Escape and on
# across both Space toggles: check_heard in desktop.sh). A second and third
# run end through
# the close box (WM_DELETE_WINDOW) and Alt+F4, each with exit code 0.
# Usage: intro_e2e.sh SNOWFIELD XM2WAV SONG.xm CLOSE_HELPER PCM_BLOCKS WORK_DIR
# Without a window manager: the program is the only client. Exit 0 = passed,
# 1 = failed (a missing tool fails too).
set -u

snowfield=$1
xm2wav=$2
song=$3
close_helper=$4
pcm_blocks=$5
work_dir=$6
screen_width=1024
screen_height=768
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
trap desktop_cleanup EXIT

require_tools Xvfb xdotool xwininfo xprop xwd convert
require_files "$snowfield" "$xm2wav" "$song" "$close_helper" "$pcm_blocks"

rm -rf "$work_dir"
mkdir -p "$work_dir"
start_x_server "$work_dir" ${screen_width}x${screen_height} || exit 1
export LP_NUM_THREADS=0

# A key held for a while, as a person presses it.
press() { tap "$1" 0.3; }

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

# The noise look: no console frame and a grainy picture. The frame's left
# edge is white all the way down; one pixel there is not enough to tell, as
# a bright texel of the zoomed noise under the flash's last light is as
# bright (the look was taken for missing 371 ms after order 0 so).
check_noise() {
  local white
  white=$(column "$1" 1 200 300 | awk '$1 >= 180 && $2 >= 180 && $3 >= 180 { n++ } END { print n + 0 }')
  [ "$white" -lt 101 ] || return 1
  local spread
  spread=$(convert "$1" -crop 200x100+300+200 +repage -colorspace gray -format "%[fx:standard_deviation]" info: 2>/dev/null)
  [ -n "$spread" ] && less_than 0.03 "$spread"
}

# What every run's sound is compared with.
"$xm2wav" "$song" "$work_dir/render.wav" --seconds 30 >"$work_dir/xm2wav.log" 2>&1 ||
  fail "xm2wav could not render the song"

# Run 1: the whole show, with the sound recorded.
played=$work_dir/played.raw
start_windowed main "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$played"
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
  # The next frame shows it; on a loaded machine that may take a second.
  for _ in $(seq 20); do
    sleep 0.1
    shot "$window" "$work_dir/no_scanlines.png"
    differing=$(stripe_pairs_differing "$work_dir/no_scanlines.png")
    [ "$differing" -le 2 ] && break
  done
  say "F3: $differing of 40 row pairs apart"
  [ "$differing" -le 2 ] || fail "F3 did not hide the scan lines"
  press F3
  press F1

  # The noise look must come once the music plays. When it comes, against
  # the sound, is av_offset's to time: it times order 0's flash on the
  # sink's clock, at 100 frames a second, and fails below a floor of 15 of
  # the intro's frames a second. Timed here, from the disk driver's file
  # length and screenshots of frames drawn by one llvmpipe thread, the look
  # was 185 and 232 ms late (bound 156) in 1 run of 5 on an idle machine,
  # where av_offset measured +2 to +25 ms: that bound assumed 15 frames a
  # second and nothing here measured them; and the file grows in whole
  # device buffers, 1.1 % faster than the wall clock (44591 frames a second
  # here), so its length is no listener's clock.
  noise_seen=
  for _ in $(seq 300); do
    shot "$window" "$work_dir/noise.png"
    if check_noise "$work_dir/noise.png"; then noise_seen=$(elapsed_since "$shown"); break; fi
    sleep 0.02
  done
  if [ -n "$noise_seen" ]; then say "noise look at $noise_seen s"; else fail "no noise look after the music started"; fi
  sleep 1.5
  shot "$window" "$work_dir/noise_later.png"

  toggles=("$(played_frames "$played")")
  press space
  full=$(wait_window " ${screen_width}x${screen_height}\\+0\\+0" 10) &&
    say "full screen: $full" || fail "Space did not go full screen at ${screen_width} x ${screen_height}"
  sleep 1
  if [ -n "$full" ]; then
    shot "${full%% *}" "$work_dir/full_screen.png"
    toggles+=("$(played_frames "$played")")
    press space
  fi
  back=$(wait_window ' 800x500' 10) && say "windowed again: $back" || fail "Space did not come back to the window"
  window=${back%% *}
  sleep 4  # more song for the sound check
  end_frame=$(played_frames "$played")
  press Escape
  wait_exit "Escape" 15

  # The disk driver's file is what the device played, paced in real time:
  # its length at a moment is where the listener was then.
  check_heard sound "$played" "$work_dir/render.wav" - "$end_frame" "${toggles[@]}"
  summary=$(grep '^summary' "$played.compare.txt")
  # All of it the render in order, and at least 5 s of it.
  value() { echo "$summary" | sed -nE "s/.* $1=([0-9-]+).*/\\1/p"; }
  [ "$(value in_order)" -ge 250 ] 2>/dev/null || fail "less than 5 s of the song was heard in order"
  { [ "$(value realignments)" = 0 ] && [ "$(value stale)" = 0 ] && [ "$(value foreign)" = 0 ]; } ||
    fail "the sound played differs from xm2wav's render"
fi

# Runs 2 and 3 end while the music plays (it starts 3 s after the window),
# which must still be heard up to the close.
# Run 2: the close box.
start_windowed close "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work_dir/close.raw"
if [ -n "$main" ]; then
  sleep 4.5
  end_frame=$(played_frames "$work_dir/close.raw")
  "$close_helper" "${main%% *}" || fail "could not send WM_DELETE_WINDOW"
  wait_exit "close box" 15
  check_heard "close box" "$work_dir/close.raw" "$work_dir/render.wav" - "$end_frame"
fi

# Run 3: Alt+F4.
start_windowed alt_f4 "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work_dir/alt_f4.raw"
if [ -n "$main" ]; then
  sleep 4.5
  end_frame=$(played_frames "$work_dir/alt_f4.raw")
  press alt+F4
  wait_exit "Alt+F4" 15
  check_heard "Alt+F4" "$work_dir/alt_f4.raw" "$work_dir/render.wav" - "$end_frame"
fi

finish
