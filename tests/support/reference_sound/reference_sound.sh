# Sink checks against the reference player: does what a sink played sound
# like libopenmpt's render of the same song? Sourced by the sound tests' bash
# scripts (the user's song on the desktop, the pack under Wine); uses this
# folder's openmpt_render and sound_compare, whose paths the caller sets in
# OPENMPT_RENDER and SOUND_COMPARE. The page's test runs the same two tools.
#
#   reference_sound_check NAME RECORDING SONG DIR
#     renders SONG's reference into DIR (once per song) and compares
#     REFERENCE_LENGTH_SECONDS of RECORDING from REFERENCE_SKIP_SECONDS after
#     its first sound, found wherever it fits in the reference; prints the
#     result and returns 1 when it does not sound like the reference.

# The music's first half second is left out: the start of a stream. Eight
# seconds hold the speed song's change from speed 6 to 3 at 6.7 s.
REFERENCE_SKIP_SECONDS=0.5
REFERENCE_LENGTH_SECONDS=8
# How long a program is left playing after its window is up: its music starts
# 3 s after the window, then the compared part and a second to spare.
REFERENCE_PLAY_SECONDS=13

reference_sound_check() {
  local name=$1 recording=$2 song=$3 dir=$4 reference result status=0
  reference=$dir/$(basename "$song" .xm)-reference.wav
  if [ ! -s "$reference" ]; then
    "$OPENMPT_RENDER" "$song" "$reference" --seconds 60 >"$reference.log" 2>&1 || {
      echo "$name: the reference render failed: $(tail -1 "$reference.log")"
      return 1
    }
  fi
  result=$("$SOUND_COMPARE" "$reference" "$recording" --skip "$REFERENCE_SKIP_SECONDS" \
    --length "$REFERENCE_LENGTH_SECONDS" 2>&1) || status=1
  echo "$name: $(basename "$song") at the sink against the reference: $result"
  return $status
}
