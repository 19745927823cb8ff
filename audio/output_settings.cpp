// Output settings and their derived values; set at playback start on the main
// thread, read by the mixing loop's thread afterwards.
#include "audio/output_settings.h"

int32_t output_rate = 44100;
int32_t ring_length_ms = 1000;

float voice_gain_unit = GAIN_SCALE;
double voice_gain_units = 255.0;

void SetVoiceGainUnits(double units_per_unity) {
  voice_gain_units = units_per_unity;
  voice_gain_unit = static_cast<float>(1.0 / units_per_unity);
}

int32_t block_frames = 0;
int32_t ring_frames = 0;
float seconds_per_frame = 0.0f;
int32_t ramp_length = 0;
float ramp_step = 0.0f;

void ComputeOutputDerivedValues() {
  // 20 ms rounded up to a multiple of 4 frames.
  block_frames = (output_rate * 20 / 1000 + 3) & ~3;
  ring_frames = block_frames * (ring_length_ms / 20) * 2;
  seconds_per_frame = 1.0f / static_cast<float>(output_rate);
  ramp_length = (output_rate * 128) / 44100;
  ramp_step = 1.0f / static_cast<float>(ramp_length);
}

int32_t RingBlockCount() { return block_frames == 0 ? 0 : ring_frames / block_frames; }
