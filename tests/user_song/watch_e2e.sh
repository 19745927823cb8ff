#!/usr/bin/env bash
# Composing with the intro open, on the Linux desktop (Xvfb under openbox, a
# private PulseAudio recorded from its sink's monitor):
#   watch   `snowfield --watch SONG.xm`, and while it plays the musician saves:
#           another version written over the file (heard from the order that
#           was playing), a half-written file (an ERROR box and stderr say
#           why; the song that plays goes on), a version saved by writing a
#           new file and renaming it over the old one (from the order that
#           was playing), and a version with fewer orders than the one heard
#           (from its start). Each stream the sink played is compared block by
#           block with xm2wav's render of that version from that order, and
#           each reload is heard within half a second of its save.
#   order   `snowfield --order 4 SONG.xm`: the sound from order 4 against
#           `xm2wav --order 4`, and order 4's look (the red end look) first,
#           on screen and in a screenshot, before the loop's flash.
#   two     `snowfield A.xm B.xm`: an ERROR box naming both, then the
#           built-in song.
# Usage: watch_e2e.sh SNOWFIELD XM2WAV PCM_BLOCKS MAKE_USER_SONG BUILT_IN_SONG WORK_DIR
# Exit 0 = passed, 1 = failed (a missing tool fails too).
set -u

program=$1
xm2wav=$2
pcm_blocks=$3
make_user_song=$4
built_in_song=$5
work_dir=$6
here=$(cd "$(dirname "$0")" && pwd)
# An order of the test song lasts 1.92 s; each save comes this far into one,
# so that the order heard at the reload is not in doubt.
ORDER_SECONDS=1.92
MID_ORDER=0.96
RELOAD_LIMIT=0.5  # from the save to the new version's first sound at the sink

# shellcheck source=../support/pulse_server.sh
. "$here/../support/pulse_server.sh"
# shellcheck source=../e2e/desktop.sh
. "$here/../e2e/desktop.sh"
# shellcheck source=../support/screen_looks.sh
. "$here/../support/screen_looks.sh"
# shellcheck source=song_desktop.sh
. "$here/song_desktop.sh"

require_tools Xvfb openbox xdotool xwininfo xprop xwd convert ffmpeg pulseaudio parec pactl
require_files "$program" "$xm2wav" "$pcm_blocks" "$make_user_song" "$built_in_song"
rm -rf "$work_dir"
mkdir -p "$work_dir"
cleanup() {
  [ -n "$capture_pid" ] && { kill -INT "$capture_pid" 2>/dev/null; wait "$capture_pid" 2>/dev/null; }
  [ -n "$box_pid" ] && stop_pid "$box_pid"
  desktop_cleanup
}
trap cleanup EXIT

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
wait_until() { while less_than "$(now)" "$1"; do sleep 0.02; done; }

# Waits up to SECONDS for the Nth "plays from order" line on stderr; prints
# the moment it was seen and the line.
reload_line() {
  local n=$1 seconds=$2 line
  for _ in $(seq $((seconds * 50))); do
    line=$(grep 'the song saved again plays from order' "$app_log" | sed -n "${n}p")
    [ -n "$line" ] && { echo "$(now) $line"; return 0; }
    sleep 0.02
  done
  return 1
}

# A piece of the recording against REFERENCE: every block the render in
# order from its start (the render's frame 100 is the piece's 100th frame of
# sound, give or take the render's own silent first frames), at least
# MIN_BLOCKS of them.
check_piece() {
  local name=$1 piece=$2 reference=$3 min_blocks=$4 log at
  log=$work_dir/$(echo "$name" | tr -c 'a-z0-9\n' -).compare.txt
  "$pcm_blocks" compare "$piece" "$reference" --heard-at 100 >"$log" 2>&1 ||
    { fail "$name: pcm_blocks could not compare"; return 1; }
  summary=$(grep '^summary' "$log")
  say "$name: sound: $summary"
  at=$(sed -nE 's/^heard reference frame 100 at recorded frame ([0-9]+).*/\1/p' "$log")
  { [ -n "$at" ] && [ $((at - $(value first_sound))) -ge 90 ] && [ $((at - $(value first_sound))) -le 100 ]; } ||
    fail "$name: the sound does not begin at the render's start (its frame 100 heard at recorded frame ${at:-never}, the first sound at $(value first_sound))"
  [ "$(value in_order)" -ge "$min_blocks" ] 2>/dev/null ||
    fail "$name: less than $min_blocks blocks of the song were heard in order"
  { [ "$(value realignments)" = 0 ] && [ "$(value stale)" = 0 ] && [ "$(value foreign)" = 0 ] &&
    [ "$(value gaps)" = 0 ]; } || fail "$name: the sound played is not the render in order"
}

render() {
  "$xm2wav" "$1" "$2" --seconds 20 ${3:+--order "$3"} >"$work_dir/xm2wav.log" 2>&1 ||
    { fail "xm2wav could not render $1 ${3:+from order $3}: $(tail -1 "$work_dir/xm2wav.log")"; return 1; }
}

start_x_server "$work_dir" 1024x768 || exit 1
start_window_manager "$work_dir" || exit 1
export LP_NUM_THREADS=2
pulse_start "$work_dir/pulse" || exit 1

for version in 0 1 2; do
  "$make_user_song" "$work_dir/version$version.xm" "$version" >/dev/null || { fail "make_user_song"; exit 1; }
done
"$make_user_song" "$work_dir/short.xm" 3 2 >/dev/null || { fail "make_user_song"; exit 1; }

# --- watch: saves while the intro plays ---------------------------------------
song="$work_dir/my song.xm"
cp "$work_dir/version0.xm" "$song"
saves=()
if start_recorded watch "$program" --watch "$song"; then
  # The music starts 3 s after the window; the first save is in its order 2.
  wait_until "$(add "$started" "$(add 3 "$(add "$(add $ORDER_SECONDS $ORDER_SECONDS)" $MID_ORDER)")")"
  saves+=("$(now)")
  cat "$work_dir/version1.xm" >"$song"  # written over, in place
  if line=$(reload_line 1 3); then
    reloaded=${line%% *}
    say "watch: written over: ${line#* }"
    # Half written: the first 1500 bytes of the next version.
    wait_until "$(add "$reloaded" $MID_ORDER)"
    dismiss_error_box 3 "$work_dir/watch-refused-box.png"
    head -c 1500 "$work_dir/version2.xm" >"$song"
    wait "$box_pid"
    box_pid=
    [ -s "$work_dir/watch-refused-box.png.id" ] && say "watch: half written: an ERROR box" ||
      fail "watch: half written: no ERROR box"
    # Saved by rename, in the next order.
    wait_until "$(add "$reloaded" "$(add $ORDER_SECONDS $MID_ORDER)")"
    saves+=("$(now)")
    cp "$work_dir/version2.xm" "$song.new" && mv "$song.new" "$song"
    if line=$(reload_line 2 3); then
      reloaded=${line%% *}
      say "watch: renamed over: ${line#* }"
      # Two orders only, while order 3 plays: from the start.
      wait_until "$(add "$reloaded" $MID_ORDER)"
      saves+=("$(now)")
      cat "$work_dir/short.xm" >"$song"
      if line=$(reload_line 3 3); then
        say "watch: fewer orders: ${line#* }"
        sleep 3
      else
        fail "watch: the version with fewer orders was not loaded"
      fi
    else
      fail "watch: the version renamed over the song was not loaded"
    fi
  else
    fail "watch: the version written over the song was not loaded within 3 s"
  fi
  shot "$window" "$work_dir/watch-end.png"
  tap Escape 0.2
  wait_exit watch 15
fi
pulse_stop_recording

expected_lines=(
  "plays from order 2 (the order heard was 2)"
  "plays from order 3 (the order heard was 3)"
  "plays from order 0 (the order heard was 3)"
)
for i in 0 1 2; do
  grep 'the song saved again plays from order' "$app_log" | sed -n "$((i + 1))p" | grep -qF "${expected_lines[$i]}" ||
    fail "watch: reload $((i + 1)) does not say it ${expected_lines[$i]}"
done
grep -qE "snowfield: .*my song.xm: .+; the intro plays on the last song that loaded" "$app_log" &&
  say "watch: half written: $(grep -m1 'plays on the last song' "$app_log")" ||
  fail "watch: stderr does not say why the half-written file was refused"

# The streams are told apart by the silence between them: a stream closed and
# the next one opened left 220 to 439 silent frames at the sink, while the
# test songs' own silences (a note's start) are 26 frames at most.
"$pcm_blocks" pieces "$work_dir/watch.raw" "$work_dir/watch-piece" --silence-frames 128 --stamps "$work_dir/watch.stamps" \
  >"$work_dir/pieces.txt" 2>&1 || fail "watch: pcm_blocks could not cut the recording"
sed 's/^/e2e: watch: /' "$work_dir/pieces.txt"
render "$work_dir/version0.xm" "$work_dir/render0.wav"
render "$work_dir/version1.xm" "$work_dir/render1.wav" 2
render "$work_dir/version2.xm" "$work_dir/render2.wav" 3
render "$work_dir/short.xm" "$work_dir/render3.wav"
# On a busy machine a swap can leave less than those 128 frames (1 frame on
# 2 cores): two versions are then one piece. Against the later version's
# render its blocks are found again from that version's start ("realigned at
# recorded frame R ... -> F": the render's frame F at R), where it is cut.
pieces=$(grep -c '^piece' "$work_dir/pieces.txt")
if [ "$pieces" -lt 4 ]; then
  for k in $(seq $((pieces - 1)) -1 0); do
    piece=$work_dir/watch-piece.$k.raw
    "$pcm_blocks" compare "$piece" "$work_dir/render$((k + 1)).wav" >"$work_dir/split-$k.txt" 2>&1 || continue
    cut=$(sed -nE 's/^realigned at recorded frame ([0-9]+) .*-> ([0-9]+)\)$/\1 \2/p' "$work_dir/split-$k.txt" |
      awk 'NR == 1 && $1 - $2 > 1000 { print $1 - $2 }')
    [ -n "$cut" ] || continue
    for j in $(seq $((pieces - 1)) -1 $((k + 1))); do mv "$work_dir/watch-piece.$j.raw" "$work_dir/watch-piece.$((j + 1)).raw"; done
    tail -c +$((cut * 4 + 1)) "$piece" >"$work_dir/watch-piece.$((k + 1)).raw"
    head -c $((cut * 4)) "$piece" >"$piece.cut" && mv "$piece.cut" "$piece"
    say "watch: piece $k holds two versions: cut at its frame $cut, where version $((k + 1)) begins"
    pieces=$((pieces + 1))
    break
  done
fi
[ "$pieces" = 4 ] || fail "watch: the sink played $pieces streams, not 4 (one per version)"
# The first version from its start to order 2 (4.9 s); the second across the
# refused save to the rename, which comes 2.88 s after its reload was seen
# (2.9 to 3 s); the third for half an order; the last for 3 s. Each at
# least 30 to 50 blocks short of that (50 blocks a second).
check_piece "watch: first version" "$work_dir/watch-piece.0.raw" "$work_dir/render0.wav" 200
check_piece "watch: written over, from order 2" "$work_dir/watch-piece.1.raw" "$work_dir/render1.wav" 100
check_piece "watch: renamed over, from order 3" "$work_dir/watch-piece.2.raw" "$work_dir/render2.wav" 20
check_piece "watch: fewer orders, from the start" "$work_dir/watch-piece.3.raw" "$work_dir/render3.wav" 110
for i in 0 1 2; do
  heard=$(sed -n "$((i + 2))p" "$work_dir/pieces.txt" | sed -nE 's/.*unix time ([0-9.]+).*/\1/p')
  [ -n "$heard" ] && [ -n "${saves[$i]:-}" ] || continue
  awk -v h="$heard" -v s="${saves[$i]}" -v l=$RELOAD_LIMIT -v n=$((i + 1)) \
    'BEGIN { d = h - s; printf "e2e: watch: save %d heard %.3f s after it (at most %.1f)\n", n, d, l; exit !(d <= l) }' ||
    fail "watch: save $((i + 1)) was heard more than $RELOAD_LIMIT s after it"
done

# --- order: --order 4 -----------------------------------------------------------
if start_recorded order "$program" --order 4 "$work_dir/version0.xm"; then
  line=${main#* }
  x=${line#*+}; y=${x#*+}; x=${x%%+*}
  start_capture $((x + 400 - 32)) $((y + 250 - 32)) "$work_dir/order-screen.txt"
  # Order 4 from the music's start at 3 s; the song loops to order 1 1.92 s on.
  wait_until "$(add "$started" 4.2)"
  shot "$window" "$work_dir/order-4.png"
  wait_until "$(add "$started" 6.5)"
  tap Escape 0.2
  wait_exit order 15
  stop_capture "$work_dir/order-screen.txt"
fi
pulse_stop_recording
render "$work_dir/version0.xm" "$work_dir/render-order4.wav" 4
check_piece "order: --order 4" "$work_dir/order.raw" "$work_dir/render-order4.wav" 100
# The looks from when the music was first heard on: order 4's end look brings
# no flash (order 0's would), so the first flash is the loop's order 1, an
# order later; the end look's red ground is in the screenshot. (The loading
# stripes have reddish colours up to the music's start, so a red event alone
# does not tell the look.)
heard=$("$pcm_blocks" compare "$work_dir/order.raw" "$work_dir/render-order4.wav" --stamps "$work_dir/order.stamps" |
  sed -nE 's/^sound heard from unix time ([0-9.]+) .*/\1/p')
flash=$(look_events "$work_dir/order-screen.txt" | awk -v h="${heard:-0}" '$1 == "flash" && $2 >= h - 0.06 { print $2; exit }')
say "order: music heard from ${heard:-never}; the first flash after it at ${flash:-never}"
awk -v f="${flash:-0}" -v h="${heard:-0}" 'BEGIN { exit !(f - h > 1.5 && f - h < 2.2) }' ||
  fail "order: the first flash is not the loop's, an order after order 4 was heard (order 0's look came instead?)"
ground=$(convert "$work_dir/order-4.png" -crop 40x40+10+120 +repage -format '%[fx:int(255*mean.r)] %[fx:int(255*mean.g)]' info: 2>/dev/null)
say "order: the screenshot's ground (red, green): $ground ($work_dir/order-4.png)"
awk -v r="${ground% *}" -v g="${ground#* }" 'BEGIN { exit !(r > g + 40) }' ||
  fail "order: the screenshot at order 4 does not show the red ground"

# --- two: two songs on the command line ---------------------------------------
"$xm2wav" "$built_in_song" "$work_dir/built-in.wav" --seconds 20 >/dev/null 2>&1 || fail "xm2wav: built-in song"
run_past_error_box two 7 "$program" "$work_dir/version0.xm" "$work_dir/version1.xm"
grep -qF "$work_dir/version0.xm and $work_dir/version1.xm: two songs on the command line" "$app_log" &&
  say "two: $(grep -m1 'two songs' "$app_log" | cut -c1-160)" ||
  fail "two: stderr does not name both songs ($(head -c 200 "$app_log"))"
check_piece "two: the built-in song" "$work_dir/two.raw" "$work_dir/built-in.wav" 150

finish
