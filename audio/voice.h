// The mixer's state of one sample voice, and the voice table. Written by the
// voice update between spans and read and advanced by the mixer, both on the
// thread that runs the mixing loop; never touched by two threads at once.
#pragma once

#include <stdint.h>

struct Sample;

constexpr int VOICE_COUNT = 256;
constexpr int MIXED_VOICE_COUNT = 64;
constexpr int VOICE_BANK_OFFSET = 32;

// Voice::direction
constexpr int32_t DIRECTION_FORWARD = 1;
constexpr int32_t DIRECTION_BACKWARD = 2;

// Gains are on a 0..255 scale, 255 = unity. Positions and steps are unsigned
// 32.32 fixed point: integer part in *_int, fraction in *_frac.
struct Voice {
  int32_t index;  // own position in `voices`
  int32_t volume_mirror;
  int32_t frequency;  // Hz, before the 100 Hz floor
  int32_t panning_mirror;
  int32_t volume;
  int32_t panning;
  uint32_t start_offset;
  Sample* sample;  // null: idle
  int32_t volume_left;  // target gains
  int32_t volume_right;
  uint32_t pos_int;
  uint32_t pos_frac;
  uint32_t step_frac;
  uint32_t step_int;
  int32_t direction;
  int32_t ramp_target_left;
  int32_t ramp_target_right;
  int32_t current_left;  // applied gain × 256
  int32_t current_right;
  float ramp_delta_left;  // per output frame, 1.0 = gain 255
  float ramp_delta_right;
  int32_t ramp_remaining;  // frames; 0 = steady
};

extern Voice voices[VOICE_COUNT];
