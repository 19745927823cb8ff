// Output settings and the values derived from them at playback start.
// Glossary: a sample is one 16-bit value of one side; a frame is one sample
// per side (4 bytes in the ring); a block is block_frames frames, the unit the
// player thread refills; a span is the frames mixed between two ticks.
#pragma once

#include <stdint.h>

constexpr float GAIN_SCALE = 1.0f / 255.0f;

// What one unit of a voice's gain is worth, and its inverse as the ramps
// round with it: GAIN_SCALE and 255 (the intro's voices, 255 = unity) unless
// the playing engine's reset asks for finer steps. Set at playback start.
extern float voice_gain_unit;
extern double voice_gain_units;

// Sets both from the number of gain units that make unity (255 for the
// intro's voices); the unit is its inverse, rounded once to float.
void SetVoiceGainUnits(double units_per_unity);

extern int32_t output_rate;  // Hz, 44100 at load
extern int32_t ring_length_ms;  // half the ring, 1000 at load

// Derived by ComputeOutputDerivedValues at playback start.
extern int32_t block_frames;
extern int32_t ring_frames;
extern float seconds_per_frame;
extern int32_t ramp_length;  // frames of every volume ramp
extern float ramp_step;  // 1 / ramp_length

// Fills the derived values above from output_rate and ring_length_ms.
void ComputeOutputDerivedValues();

// Number of blocks in the ring, from the derived values.
int32_t RingBlockCount();
