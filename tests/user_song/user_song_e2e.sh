#!/usr/bin/env bash
# A user's song on the Linux desktop, in an Xvfb of its own under openbox with
# a private PulseAudio recorded from its sink's monitor:
#   loaded   `snowfield SONG.xm`: the song heard block by block against
#            xm2wav's render of it; each order's look on screen against the
#            moment its first frame was heard (order 0's flash, the flashes of
#            orders 1 to 3, order 4's red end look, and order 1's flash again
#            when the song loops there); the report of the commands it ignores
#            on stderr and as a line under the F1 overlay.
#   packed   snowfield-pack's Linux program, started without arguments: its
#            title on the question and the window, its boot text in place
#            of the built-in one, then the same checks.
#   refused  `snowfield NOT-A-SONG.xm`: an ERROR box naming the file and why,
#            then the question and the built-in song heard against its render.
#   real     `snowfield SONG.xm` for each real song named: what the sink
#            played sounds like the reference player's render of it
#            (tests/support/reference_sound).
# Usage: user_song_e2e.sh SNOWFIELD XM2WAV PCM_BLOCKS SNOWFIELD_PACK MAKE_USER_SONG BUILT_IN_SONG WORK_DIR
#        [OPENMPT_RENDER SOUND_COMPARE REAL_SONG...]
# Exit 0 = passed, 1 = failed (a missing tool fails too).
set -u

program=$1
xm2wav=$2
pcm_blocks=$3
snowfield_pack=$4
make_user_song=$5
built_in_song=$6
work_dir=$7
OPENMPT_RENDER=${8:-}
SOUND_COMPARE=${9:-}
real_songs=("${@:10}")
here=$(cd "$(dirname "$0")" && pwd)
e2e_dir=$here/../e2e
RATE=44100
# Looks are shown from the heard position: between 60 ms before the order's
# first frame is heard (a block holds the row at its end; the capture's and
# the stamps' steps) and 150 ms after it. Below 20 frames a second the frames
# themselves are too slow for that, and the test says so and fails.
EARLY_MS=60
LATE_MS=150
FPS_FLOOR=20

# shellcheck source=../support/pulse_server.sh
. "$here/../support/pulse_server.sh"
# shellcheck source=../e2e/desktop.sh
. "$e2e_dir/desktop.sh"
# shellcheck source=../support/screen_looks.sh
. "$here/../support/screen_looks.sh"
# shellcheck source=song_desktop.sh
. "$here/song_desktop.sh"
# shellcheck source=../support/reference_sound/reference_sound.sh
. "$here/../support/reference_sound/reference_sound.sh"
built_in_title=$title

require_tools Xvfb openbox xdotool xwininfo xprop xwd convert ffmpeg pulseaudio parec pactl
require_files "$program" "$xm2wav" "$pcm_blocks" "$snowfield_pack" "$make_user_song" "$built_in_song" \
  ${real_songs[0]:+"$OPENMPT_RENDER" "$SOUND_COMPARE" "${real_songs[@]}"}
rm -rf "$work_dir"
mkdir -p "$work_dir"
cleanup() {
  if [ -n "$capture_pid" ]; then kill -INT "$capture_pid" 2>/dev/null; wait "$capture_pid" 2>/dev/null; fi
  [ -n "$box_pid" ] && stop_pid "$box_pid"
  desktop_cleanup
}
trap cleanup EXIT

mean_of() { convert "$1" -crop "$2" +repage -colorspace gray -format "%[fx:int(255*mean)]" info: 2>/dev/null; }

song=$work_dir/user-song.xm
"$make_user_song" "$song" >"$work_dir/orders.txt" || { say "FAIL: make_user_song"; exit 1; }
mapfile -t order_frames < <(awk '{ print $4 }' "$work_dir/orders.txt")
mapfile -t order_numbers < <(awk '{ print $2 }' "$work_dir/orders.txt")
say "orders begin at song frames ${order_frames[*]} (orders ${order_numbers[*]})"
"$xm2wav" "$song" "$work_dir/render.wav" --seconds 40 >"$work_dir/xm2wav.log" 2>&1 ||
  { say "FAIL: xm2wav could not render $song: $(tail -1 "$work_dir/xm2wav.log")"; exit 1; }
"$xm2wav" "$built_in_song" "$work_dir/built-in.wav" --seconds 40 >"$work_dir/xm2wav-built-in.log" 2>&1 ||
  { say "FAIL: xm2wav could not render $built_in_song"; exit 1; }

# The centre of the window LINE ("ID WxH+X+Y") into FILE.
capture_centre() {
  local size=${1#* } x y
  x=${size#*+}; y=${x#*+}; x=${x%%+*}
  size=${size%%+*}
  start_capture $((x + ${size%x*} / 2 - 32)) $((y + ${size#*x} / 2 - 32)) "$2"
}

# The recording against REFERENCE: every block the render in order, at least
# MIN_BLOCKS of them. Extra arguments go to pcm_blocks.
check_sound() {
  local name=$1 reference=$2 min_blocks=$3
  shift 3
  "$pcm_blocks" compare "$work_dir/$name.raw" "$reference" --stamps "$work_dir/$name.stamps" "$@" \
    >"$work_dir/$name-compare.txt" 2>&1 || { fail "$name: pcm_blocks could not compare"; return 1; }
  summary=$(grep '^summary' "$work_dir/$name-compare.txt")
  say "$name: sound: $summary"
  [ "$(value in_order)" -ge "$min_blocks" ] 2>/dev/null ||
    fail "$name: less than $min_blocks blocks of the song were heard in order"
  { [ "$(value realignments)" = 0 ] && [ "$(value stale)" = 0 ] && [ "$(value foreign)" = 0 ]; } ||
    fail "$name: the sound played is not the render in order"
}

heard_at() {
  awk -v f="$2" '$1 == "heard" && $4 == f && $0 ~ /unix time/ { print $NF }' "$work_dir/$1-compare.txt"
}

# Each order's look against when its first frame was heard: orders 0 to 3
# and the loop's order flash, the last order (4) turns red.
check_looks() {
  local name=$1 events fps i kind frame heard shown
  events=$(look_events "$work_dir/$name-screen.txt")
  fps=$(echo "$events" | awk '$1 == "fps" { print $2 }')
  say "$name: the capture saw ${fps:-no} frames a second; looks: $(echo "$events" | grep -vc fps)"
  awk -v f="${fps:-0}" -v floor=$FPS_FLOOR 'BEGIN { exit !(f >= floor) }' ||
    fail "$name: ${fps:-no} frames a second, below the $FPS_FLOOR the look timing is checked at"
  for i in "${!order_frames[@]}"; do
    kind=flash
    [ "${order_numbers[$i]}" = 4 ] && [ "$i" = 4 ] && kind=red
    frame=$((order_frames[i] + 1))
    heard=$(heard_at "$name" "$frame")
    [ -n "$heard" ] || { fail "$name: order ${order_numbers[$i]}'s first frame ($frame) was never heard"; continue; }
    shown=$(echo "$events" | awk -v k=$kind -v h="$heard" -v e=$EARLY_MS \
      '$1 == k && $2 >= h - e / 1000 - 0.3 { print $2; exit }')
    if [ -z "$shown" ]; then
      fail "$name: order ${order_numbers[$i]} (pass position $i): no $kind look after it was heard"
      continue
    fi
    awk -v s="$shown" -v h="$heard" -v e=$EARLY_MS -v l=$LATE_MS -v o="${order_numbers[$i]}" -v k=$kind -v n="$name" \
      'BEGIN { d = (s - h) * 1000
        printf "e2e: %s: order %d: %s look %+.1f ms from when it was heard (allowed -%d to +%d)\n", n, o, k, d, e, l
        exit !(d >= -e && d <= l) }' || fail "$name: order ${order_numbers[$i]}'s $kind look is out of step with its sound"
  done
}

# Runs a user's song for one pass and the loop: sound, looks, overlay, report.
run_user_song() {
  local name=$1 with_title=$2
  shift 2
  title=$with_title
  local window started
  start_recorded "$name" "$@" || return 1
  capture_centre "$main" "$work_dir/$name-screen.txt"
  sleep 0.5
  shot "$window" "$work_dir/$name-boot.png"
  # The end look comes with the last order, 7.7 s into the music (which starts
  # at 3 s): the calmest picture, for the overlay's song line.
  while less_than "$(elapsed_since "$started")" 11.3; do sleep 0.05; done
  shot "$window" "$work_dir/$name-overlay-off.png"
  tap F1 0.1
  sleep 0.2
  shot "$window" "$work_dir/$name-overlay.png"
  # The loop's first order is heard 9.6 s into the music.
  while less_than "$(elapsed_since "$started")" 14.5; do sleep 0.1; done
  tap Escape 0.2
  wait_exit "$name" 15
  stop_capture "$work_dir/$name-screen.txt"
  pulse_stop_recording
  local args=() frame
  for frame in "${order_frames[@]}"; do args+=(--heard-at $((frame + 1))); done
  # Ten seconds of the song at least: the whole pass and into the loop.
  check_sound "$name" "$work_dir/render.wav" 500 "${args[@]}"
  check_looks "$name"
  grep -q ": effect E8x: 5 times, first in pattern 0 row 4 (order 0, channel 2)" "$app_log" ||
    fail "$name: stderr does not report the ignored E8x ($(grep -m1 E8x "$app_log"))"
  grep -q "effect Fxx: 1 time, first in pattern 2 row 16 (order 2, channel 3)" "$app_log" ||
    fail "$name: stderr does not report the ignored Fxx"
  # The overlay's 14th line (the song's ignored commands) at y 7U + 8U x 13,
  # against the empty line below it, each before and after F1.
  local note_off note_on below_off below_on
  note_off=$(mean_of "$work_dir/$name-overlay-off.png" 120x10+8+217)
  note_on=$(mean_of "$work_dir/$name-overlay.png" 120x10+8+217)
  below_off=$(mean_of "$work_dir/$name-overlay-off.png" 120x10+8+233)
  below_on=$(mean_of "$work_dir/$name-overlay.png" 120x10+8+233)
  say "$name: the overlay's song line: brightness $note_off before F1, $note_on after (the line below: $below_off, $below_on)"
  [ $((${note_on:-0} - ${note_off:-0})) -gt $((${below_on:-0} - ${below_off:-0} + 4)) ] ||
    fail "$name: no line about the song's ignored commands under F1"
}

start_x_server "$work_dir" 1024x768 || exit 1
start_window_manager "$work_dir" || exit 1
export LP_NUM_THREADS=2
pulse_start "$work_dir/pulse" || exit 1

# --- loaded: snowfield SONG.xm ----------------------------------------------
run_user_song loaded "$built_in_title" "$program" "$song"

# --- packed: snowfield-pack's Linux program, no arguments -------------------
mkdir -p "$work_dir/release"
cp "$program" "$work_dir/release/snowfield"
pack_title="Tests Group - a user's song"
if "$snowfield_pack" --song "$song" --boot-text "$here/boot.txt" --end-text "$here/end.txt" \
  --title "$pack_title" --out "$work_dir/packed" --from "$work_dir/release" >"$work_dir/pack.log" 2>&1; then
  say "packed: $(grep -m1 'bytes of program' "$work_dir/pack.log")"
  run_user_song packed "$pack_title" "$work_dir/packed/snowfield"
  # The boot screen is still at half a second: the pack's boot text where
  # the built-in one was (the first lines), the rest of the console the same.
  text_pixels=$(compare -metric AE -crop 700x40+20+28 "$work_dir/loaded-boot.png" "$work_dir/packed-boot.png" null: 2>&1)
  rest_pixels=$(compare -metric AE -crop 700x200+20+250 "$work_dir/loaded-boot.png" "$work_dir/packed-boot.png" null: 2>&1)
  say "packed: boot screen against the built-in one: $text_pixels pixels differ in the text's first lines, $rest_pixels below"
  { [ "${text_pixels:-0}" -gt 500 ] 2>/dev/null && [ "$rest_pixels" = 0 ]; } ||
    fail "packed: the boot screen does not show the pack's boot text in place of the built-in one"
  for picture in boot overlay-off; do
    [ -f "$work_dir/packed-$picture.png" ] && say "packed: $picture picture in $work_dir/packed-$picture.png"
  done
else
  fail "packed: snowfield-pack failed: $(tail -3 "$work_dir/pack.log" | tr '\n' ' ')"
fi

# --- refused: an ERROR box, then the built-in song --------------------------
title=$built_in_title
printf 'MThd: a MIDI file, not a tracked song\n' >"$work_dir/not a song.xm"
# The box comes before the question; a person reads it and presses Return.
run_past_error_box refused 8 "$program" "$work_dir/not a song.xm"  # the music starts 3 s after the window
grep -q "snowfield: .*not a song.xm: not an XM file; the intro plays its own song" "$app_log" ||
  fail "refused: stderr does not name the file and why ($(head -c 200 "$app_log"))"
# Four seconds of the built-in song at least.
check_sound refused "$work_dir/built-in.wav" 200

# --- real: snowfield SONG.xm, against the reference player --------------------
title=$built_in_title
for real_song in "${real_songs[@]}"; do
  name=real-$(basename "$real_song" .xm)
  make_launcher "$name" "$program" "$real_song"
  pulse_record "$work_dir/$name.raw" || { fail "$name: cannot record"; continue; }
  if start_windowed "$name" "SDL_AUDIODRIVER=pulseaudio"; then
    sleep "$REFERENCE_PLAY_SECONDS"
    tap Escape 0.2
    wait_exit "$name" 15
  fi
  pulse_stop_recording
  if result=$(reference_sound_check "$name" "$work_dir/$name.raw" "$real_song" "$work_dir"); then
    say "$result"
  else
    say "$result"
    fail "$name: the song given on the command line does not sound like the reference at the sink"
  fi
done

finish
