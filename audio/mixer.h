// The voice mixer: adds the first MIXED_VOICE_COUNT voices into interleaved
// stereo float frames with linear interpolation, gain ramps and loops, and
// converts float frames to 16-bit PCM. Runs on the mixing loop's thread.
#pragma once

#include <stdint.h>

// Adds every active voice over `frames` stereo float frames of `span` and
// advances the voices. Nothing happens for frames <= 0.
void MixVoices(float* span, int32_t frames);

// Rounds (ties to even) and clamps 2 × frames floats into 16-bit samples.
void ConvertToPcm16(int16_t* out, const float* span, int32_t frames);
