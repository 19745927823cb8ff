// The segment arithmetic that both voice mixers share, so that the reference
// and the fast mixer take every loop boundary and every gain ramp alike. A
// segment is the run of frames of one voice up to its loop boundary, its
// ramp's end or the span's end. Inline, since the fast mixer runs it once per
// segment and voice. Runs on the mixing loop's thread.
#pragma once

#include <math.h>
#include <stdint.h>

#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"

// Frames to a boundary are counted with this step when a voice has none:
// the step of 256 Hz at 44100 Hz.
constexpr uint64_t ZERO_STEP_SUBSTITUTE = 0x17c6f8c;
// Boundaries further than this many samples away lie beyond any segment.
constexpr uint32_t BOUNDARY_HORIZON = 0x1000000;

inline uint64_t SegmentPosition(const Voice* voice) {
  return (static_cast<uint64_t>(voice->pos_int) << 32) | voice->pos_frac;
}

inline void StoreSegmentPosition(Voice* voice, uint64_t position) {
  voice->pos_int = static_cast<uint32_t>(position >> 32);
  voice->pos_frac = static_cast<uint32_t>(position);
}

// A sample without data (the silent sample) has nothing to read: a voice at
// its very start ends at its first boundary without reading; any other one
// goes idle here. True when it did.
inline bool StopsWithoutData(Voice* voice) {
  if (voice->sample->data != nullptr || (voice->pos_int == 0 && voice->pos_frac == 0)) return false;
  voice->sample = nullptr;
  voice->pos_int = 0;
  voice->pos_frac = 0;
  return true;
}

// Frames until the voice's position reaches its loop boundary in its
// direction, counted with 24 fraction bits and at least 1 while any distance
// is left, or UINT64_MAX when the boundary lies 2^24 samples or more away.
inline uint64_t FramesToBoundary(const Voice* voice) {
  const Sample* sample = voice->sample;
  uint64_t position = SegmentPosition(voice);
  uint64_t distance;
  if (voice->direction == DIRECTION_FORWARD) {
    int32_t boundary = sample->loop_start + sample->loop_length;
    // A voice started beyond its loop plays on to the end of the sample.
    if (static_cast<int32_t>(voice->pos_int) > boundary) boundary = static_cast<int32_t>(sample->length);
    distance = (static_cast<uint64_t>(static_cast<uint32_t>(boundary)) << 32) - position;
  } else {
    distance = position - (static_cast<uint64_t>(static_cast<uint32_t>(sample->loop_start)) << 32);
  }
  if (static_cast<uint32_t>(distance >> 32) >= BOUNDARY_HORIZON) return UINT64_MAX;
  // Both sides keep 24 fraction bits so the quotient fits and one division
  // serves the whole segment. A step below 2^-24 samples would divide by
  // zero; it is counted like a zero step.
  uint64_t step = ((static_cast<uint64_t>(voice->step_int) << 32) | voice->step_frac) >> 8;
  if (step == 0) step = ZERO_STEP_SUBSTITUTE >> 8;
  uint64_t scaled = distance >> 8;
  uint64_t frames = scaled / step;
  if (scaled % step != 0) frames += 1;
  // Closer to the boundary than 24 fraction bits tell: one more frame, so
  // the voice always moves on.
  if (frames == 0 && distance != 0) frames = 1;
  return frames;
}

// Wraps, reflects or ends a voice that has reached its boundary, with its
// 32.32 `position` (not yet stored) updated in place. False when the voice
// has gone idle.
bool TakeBoundary(Voice* voice, uint64_t* position);

// The gain ramp one segment mixes with: `frames` of ramp left (0 for steady
// gains) and the per-frame gain steps of each side.
struct SegmentRamp {
  int32_t frames;
  float delta_left;
  float delta_right;
};

// Goes on with the ramp under way while its targets stand, otherwise starts
// a new one for each side whose gain moves; cuts `*frames` to the ramp's end.
inline SegmentRamp StartSegmentRamp(Voice* voice, int32_t* frames) {
  SegmentRamp ramp = {0, 0.0f, 0.0f};
  if (voice->ramp_remaining != 0 && voice->volume_left == voice->ramp_target_left &&
      voice->volume_right == voice->ramp_target_right) {
    ramp.frames = voice->ramp_remaining;
    ramp.delta_left = voice->ramp_delta_left;
    ramp.delta_right = voice->ramp_delta_right;
  } else {
    voice->ramp_target_left = voice->volume_left;
    int32_t d = voice->volume_left - (voice->current_left >> 8);
    if (d != 0) {
      ramp.delta_left = static_cast<float>(static_cast<double>(d) * voice_gain_unit * ramp_step);
      ramp.frames = ramp_length;
    }
    voice->ramp_delta_left = ramp.delta_left;
    voice->ramp_target_right = voice->volume_right;
    d = voice->volume_right - (voice->current_right >> 8);
    if (d != 0) {
      ramp.delta_right = static_cast<float>(static_cast<double>(d) * voice_gain_unit * ramp_step);
      ramp.frames = ramp_length;
    }
    voice->ramp_delta_right = ramp.delta_right;
  }
  if (ramp.frames > 0) {
    voice->ramp_remaining = ramp.frames;
    if (*frames > ramp.frames) *frames = ramp.frames;
  }
  return ramp;
}

// Rounds a running gain (1.0 = gain 255) back to the gain × 256 scale.
inline int32_t GainToCurrent(double gain) { return static_cast<int32_t>(nearbyint(gain * voice_gain_units * 256.0)); }

// Stores the running gains (1.0 = gain 255) after `frames` of a ramped
// segment and lands them on the targets when the ramp ends there. True when
// it has ended.
inline bool EndSegmentRamp(Voice* voice, const SegmentRamp& ramp, int32_t frames, double gain_left, double gain_right) {
  voice->current_left = GainToCurrent(gain_left);
  voice->current_right = GainToCurrent(gain_right);
  voice->ramp_remaining = ramp.frames - frames;
  if (voice->ramp_remaining != 0) return false;
  // Land exactly on the targets, whatever the float steps added up to.
  voice->ramp_delta_left = 0.0f;
  voice->ramp_delta_right = 0.0f;
  voice->current_left = voice->volume_left * 256;
  voice->current_right = voice->volume_right * 256;
  return true;
}

// Stores the 32.32 `position` a segment ended at, taking the loop boundary
// first when the segment ran up to it. True when the voice goes on mixing
// into the span; false when the span is done or the voice has gone idle.
inline bool EndSegment(Voice* voice, uint64_t position, bool at_boundary) {
  if (at_boundary && !TakeBoundary(voice, &position)) return false;
  StoreSegmentPosition(voice, position);
  return at_boundary;
}
