// The boundary step of the segment arithmetic: wrapping, reflecting or ending
// a voice at its loop boundary. Runs on the mixing loop's thread.
#include "audio/mixer_segments.h"

bool TakeBoundary(Voice* voice, uint64_t* position) {
  const Sample* sample = voice->sample;
  int32_t loop_start = sample->loop_start;
  int32_t loop_end = sample->loop_start + sample->loop_length;
  if ((sample->loop_kind & LOOP_FORWARD) != 0 && sample->loop_length > 0) {
    // Back by whole loops in one step, however far a big step went past the
    // end; a position that the rounded frame count left just short of the
    // end is inside the loop already and stays.
    uint32_t index = static_cast<uint32_t>(*position >> 32);
    if (index >= static_cast<uint32_t>(loop_end)) {
      index = static_cast<uint32_t>(loop_start) +
              (index - static_cast<uint32_t>(loop_start)) % static_cast<uint32_t>(sample->loop_length);
    }
    *position = (static_cast<uint64_t>(index) << 32) | static_cast<uint32_t>(*position);
    return true;
  }
  if ((sample->loop_kind & LOOP_PINGPONG) != 0 && sample->loop_length > 0) {
    // Reflect about the loop ends, one 2^-32 short of the mirror image, until
    // the position lies inside the loop; a big step may bounce several times.
    uint64_t start = static_cast<uint64_t>(static_cast<uint32_t>(loop_start)) << 32;
    uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(loop_end)) << 32;
    for (;;) {
      if (voice->direction == DIRECTION_FORWARD) {
        *position = 2 * end - *position - 1;
        voice->direction = DIRECTION_BACKWARD;
        if (static_cast<int32_t>(*position >> 32) < loop_start) continue;
      } else {
        *position = 2 * start - *position - 1;
        voice->direction = DIRECTION_FORWARD;
        // Turning at the start itself (or a hair above it, where the frame
        // count stopped short) lands one 2^-32 below it; with the loop at
        // frame 0 that is before the data, so it turns at frame 0 instead.
        if (static_cast<int32_t>(*position >> 32) < 0) *position = start;
        if (static_cast<int32_t>(*position >> 32) >= loop_end) continue;
      }
      return true;
    }
  }
  // No loop (or a loop without frames, which cannot wrap): the voice ends.
  voice->pos_int = 0;
  voice->pos_frac = 0;
  voice->sample = nullptr;
  return false;
}
