// Samples and voices built directly for the mixer tests: the sample data
// carries the guard frame and zero padding that the loader would give it.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "audio/voice.h"
#include "replayer/module.h"

struct TestSample {
  std::vector<int16_t> frames;  // length + 8, guard and padding included
  Sample sample;
};

inline void MakeTestSample(TestSample* out, const std::vector<int16_t>& pcm, uint8_t loop_kind,
                           int32_t loop_start = 0, int32_t loop_length = 0) {
  out->frames.assign(pcm.size() + 8, 0);
  for (size_t i = 0; i < pcm.size(); ++i) out->frames[i] = pcm[i];
  memset(&out->sample, 0, sizeof(out->sample));
  out->sample.data = out->frames.data();
  out->sample.length = static_cast<uint32_t>(pcm.size());
  out->sample.bits = 16;
  out->sample.loop_kind = loop_kind;
  if (loop_kind == LOOP_NONE) {
    out->sample.loop_start = 0;
    out->sample.loop_length = static_cast<int32_t>(pcm.size());
  } else {
    out->sample.loop_start = loop_start;
    out->sample.loop_length = loop_length;
    int32_t end = loop_start + loop_length;
    out->frames[end] = loop_kind == LOOP_FORWARD ? pcm[loop_start] : pcm[end - 1];
  }
}

// A ramp of `count` frames: frame k is k × 100, so a mixed value names the
// position it was read at.
inline std::vector<int16_t> IndexRamp(int count) {
  std::vector<int16_t> pcm(count);
  for (int i = 0; i < count; ++i) pcm[i] = static_cast<int16_t>(i * 100);
  return pcm;
}

// A playing, steady voice (no ramp pending) at the given gains.
inline void StartSteadyVoice(Voice* voice, Sample* sample, double step, int32_t gain_left,
                             int32_t gain_right, double position = 0.0) {
  voice->sample = sample;
  voice->direction = DIRECTION_FORWARD;
  uint64_t step_fixed = static_cast<uint64_t>(step * 4294967296.0);
  voice->step_int = static_cast<uint32_t>(step_fixed >> 32);
  voice->step_frac = static_cast<uint32_t>(step_fixed);
  uint64_t position_fixed = static_cast<uint64_t>(position * 4294967296.0);
  voice->pos_int = static_cast<uint32_t>(position_fixed >> 32);
  voice->pos_frac = static_cast<uint32_t>(position_fixed);
  voice->volume_left = voice->ramp_target_left = gain_left;
  voice->volume_right = voice->ramp_target_right = gain_right;
  voice->current_left = gain_left * 256;
  voice->current_right = gain_right * 256;
  voice->ramp_remaining = 0;
}
