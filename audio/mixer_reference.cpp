// The reference voice mixer: linear interpolation at a 32.32 step, per-side
// gain ramps and the three loop kinds, one voice after another, segment by
// segment. Runs on the mixing loop's thread; depends on the Sample record and
// the ramp values of output_settings.
#include "audio/mixer_reference.h"

#include <math.h>

#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"

namespace {

// Frames to a boundary are counted with this step when a voice has none:
// the step of 256 Hz at 44100 Hz.
constexpr uint64_t ZERO_STEP_SUBSTITUTE = 0x17c6f8c;
// Boundaries further than this many samples away lie beyond any segment.
constexpr uint32_t BOUNDARY_HORIZON = 0x1000000;

uint64_t Position(const Voice* voice) {
  return (static_cast<uint64_t>(voice->pos_int) << 32) | voice->pos_frac;
}

void StorePosition(Voice* voice, uint64_t position) {
  voice->pos_int = static_cast<uint32_t>(position >> 32);
  voice->pos_frac = static_cast<uint32_t>(position);
}

}  // namespace

uint64_t FramesToBoundary(const Voice* voice) {
  const Sample* sample = voice->sample;
  uint64_t position = Position(voice);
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

namespace {

// Rounds a running gain (1.0 = gain 255) back to the gain × 256 scale.
int32_t GainToCurrent(double gain) { return static_cast<int32_t>(nearbyint(gain * 255.0 * 256.0)); }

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
  uint32_t half_fraction = static_cast<uint32_t>(*position) >> 1;
  double s0 = data[index];
  double s1 = data[index + 1];
  double t = half_fraction * (1.0 / 2147483648.0);
  double y = s0 + t * (s1 - s0);
  frame[0] = static_cast<float>(frame[0] + y * gain_left);
  frame[1] = static_cast<float>(frame[1] + y * gain_right);
  *position = (*position & ~static_cast<uint64_t>(1)) + step;
}

}  // namespace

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

SegmentRamp StartSegmentRamp(Voice* voice, int32_t* frames) {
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
      ramp.delta_left = static_cast<float>(static_cast<double>(d) * GAIN_SCALE * ramp_step);
      ramp.frames = ramp_length;
    }
    voice->ramp_delta_left = ramp.delta_left;
    voice->ramp_target_right = voice->volume_right;
    d = voice->volume_right - (voice->current_right >> 8);
    if (d != 0) {
      ramp.delta_right = static_cast<float>(static_cast<double>(d) * GAIN_SCALE * ramp_step);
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

bool EndSegmentRamp(Voice* voice, const SegmentRamp& ramp, int32_t frames, double gain_left, double gain_right) {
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

bool EndSegment(Voice* voice, uint64_t position, bool at_boundary) {
  if (at_boundary && !TakeBoundary(voice, &position)) return false;
  StorePosition(voice, position);
  return at_boundary;
}

void MixVoiceReference(Voice* voice, float* span, int32_t frames) {
  if (voice == nullptr || voice->sample == nullptr || span == nullptr || frames <= 0) return;
  // A sample without data (the silent sample) has nothing to read: a voice at
  // its very start ends at its first boundary without reading; any other one
  // goes idle here.
  if (voice->sample->data == nullptr && (voice->pos_int != 0 || voice->pos_frac != 0)) {
    voice->sample = nullptr;
    voice->pos_int = 0;
    voice->pos_frac = 0;
    return;
  }
  float* cursor = span;
  int32_t frames_left = frames;
  while (frames_left > 0) {
    int32_t n = frames_left;
    bool at_boundary = false;
    uint64_t to_boundary = FramesToBoundary(voice);
    if (to_boundary <= static_cast<uint32_t>(n)) {
      n = static_cast<int32_t>(to_boundary);
      at_boundary = true;
    }
    const int32_t unramped_n = n;

    const SegmentRamp ramp = StartSegmentRamp(voice, &n);

    const float steady_left = static_cast<float>(voice->volume_left) * GAIN_SCALE;
    const float steady_right = static_cast<float>(voice->volume_right) * GAIN_SCALE;
    const float running_left = static_cast<float>(voice->current_left) * (1.0f / 256.0f) * GAIN_SCALE;
    const float running_right = static_cast<float>(voice->current_right) * (1.0f / 256.0f) * GAIN_SCALE;

    uint64_t step = (static_cast<uint64_t>(voice->step_int) << 32) | voice->step_frac;
    if (voice->direction != DIRECTION_FORWARD) step = ~step + 1;
    uint64_t position = Position(voice);
    const int16_t* data = voice->sample->data;

    SegmentGains gains = {running_left, running_right, 0.0, 0.0};
    float* frame = cursor;
    if (ramp.frames == 0) {
      for (int32_t pair = 0; pair < n / 2; ++pair) {
        MixFrame(data, &position, step, frame, steady_left, steady_right);
        MixFrame(data, &position, step, frame + 2, steady_left, steady_right);
        frame += 4;
      }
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
      if (EndSegmentRamp(voice, ramp, n, gains.left, gains.right) && n != unramped_n) {
        StorePosition(voice, position);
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

void MixVoicesReference(float* span, int32_t frames) {
  if (span == nullptr || frames <= 0) return;
  for (int i = 0; i < MIXED_VOICE_COUNT; ++i) {
    if (voices[i].sample != nullptr) MixVoiceReference(&voices[i], span, frames);
  }
}
