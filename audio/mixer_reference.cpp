// The reference voice mixer: linear interpolation at a 32.32 step, per-side
// gain ramps and the three loop kinds, one voice after another, segment by
// segment. Runs on the mixing loop's thread; depends on the Sample record and
// the ramp values of output_settings.
#include "audio/mixer_reference.h"

#include <math.h>

#include "audio/mixer_segments.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"

namespace {

// Running gains kept as doubles, so adding a float delta frame after frame loses little to
// rounding before EndSegmentRamp stores the sums.
struct SegmentGains {
  double left;
  double right;
  double delta_left;
  double delta_right;
};

// One frame of linear interpolation added at the given gains; advances the
// 32.32 position with its lowest fraction bit cleared first.
inline void MixFrame(const int16_t* data, uint64_t* position, uint64_t step, float* frame,
                     double gain_left, double gain_right) {
  uint32_t index = static_cast<uint32_t>(*position >> 32);
  // Halved to 31 bits, so t stays below 1: a fraction of 0x80000000 becomes 0x40000000, and t is
  // 0.5.
  uint32_t half_fraction = static_cast<uint32_t>(*position) >> 1;
  double s0 = data[index];
  // Reads one sample past index even where t is 0, so the data must be readable there too.
  double s1 = data[index + 1];
  double t = half_fraction * (1.0 / 2147483648.0);
  double y = s0 + t * (s1 - s0);
  frame[0] = static_cast<float>(frame[0] + y * gain_left);
  frame[1] = static_cast<float>(frame[1] + y * gain_right);
  *position = (*position & ~static_cast<uint64_t>(1)) + step;
}

}  // namespace

void MixVoiceReference(Voice* voice, float* span, int32_t frames) {
  if (voice == nullptr || voice->sample == nullptr || span == nullptr || frames <= 0) return;
  if (StopsWithoutData(voice)) return;
  float* cursor = span;
  int32_t frames_left = frames;
  while (frames_left > 0) {
    int32_t n = frames_left;
    bool at_boundary = false;
    uint64_t to_boundary = FramesToBoundary(voice);
    // A boundary exactly at the span's end counts as reached. A distance of 0 gives n = 0: nothing
    // is mixed and the boundary is taken at once.
    if (to_boundary <= static_cast<uint32_t>(n)) {
      n = static_cast<int32_t>(to_boundary);
      at_boundary = true;
    }
    const int32_t unramped_n = n;

    const SegmentRamp ramp = StartSegmentRamp(voice, &n);

    const float steady_left = static_cast<float>(voice->volume_left) * voice_gain_unit;
    const float steady_right = static_cast<float>(voice->volume_right) * voice_gain_unit;
    const float running_left = static_cast<float>(voice->current_left) * (1.0f / 256.0f) * voice_gain_unit;
    const float running_right = static_cast<float>(voice->current_right) * (1.0f / 256.0f) * voice_gain_unit;

    uint64_t step = (static_cast<uint64_t>(voice->step_int) << 32) | voice->step_frac;
    // Two's complement negation: adding the step wraps modulo 2^64 and so moves the position back.
    // A step of 1.5 becomes 0xFFFFFFFE80000000.
    if (voice->direction != DIRECTION_FORWARD) step = ~step + 1;
    uint64_t position = SegmentPosition(voice);
    const int16_t* data = voice->sample->data;

    SegmentGains gains = {running_left, running_right, 0.0, 0.0};
    float* frame = cursor;
    if (ramp.frames == 0) {
      for (int32_t pair = 0; pair < n / 2; ++pair) {
        MixFrame(data, &position, step, frame, steady_left, steady_right);
        MixFrame(data, &position, step, frame + 2, steady_left, steady_right);
        frame += 4;
      }
      // With no ramp due, the running gains lie less than one gain unit from the steady ones.
      if ((n & 1) != 0) MixFrame(data, &position, step, frame, gains.left, gains.right);
    } else {
      gains.delta_left = ramp.delta_left;
      gains.delta_right = ramp.delta_right;
      for (int32_t i = 0; i < n; ++i) {
        MixFrame(data, &position, step, frame, gains.left, gains.right);
        gains.left += gains.delta_left;
        gains.right += gains.delta_right;
        frame += 2;
      }
      // EndSegmentRamp comes first in the test because it must store the gains after every ramped
      // segment. Where the ramp cut the segment, at_boundary no longer holds: with 500 frames left
      // and 128 of ramp, 128 are mixed and the loop measures afresh for the other 372.
      if (EndSegmentRamp(voice, ramp, n, gains.left, gains.right) && n != unramped_n) {
        StoreSegmentPosition(voice, position);
        cursor += 2 * n;
        frames_left -= n;
        continue;
      }
    }

    if (!EndSegment(voice, position, at_boundary)) return;
    cursor += 2 * n;
    frames_left -= n;
  }
}

// Each voice adds to what the span already holds, so the caller has to clear it first.
void MixVoicesReference(float* span, int32_t frames) {
  if (span == nullptr || frames <= 0) return;
  for (int i = 0; i < MIXED_VOICE_COUNT; ++i) {
    if (voices[i].sample != nullptr) MixVoiceReference(&voices[i], span, frames);
  }
}
