// The straightforward voice mixer, kept as the reference that any faster
// mixer must match byte for byte. Runs on the mixing loop's thread; reads the
// voice table and the ramp values derived at playback start; its segments
// follow mixer_segments.h, as the fast mixer's do.
#pragma once

#include <stdint.h>

struct Voice;

// Mixes one voice over `frames` stereo float frames of `span` and advances it.
void MixVoiceReference(Voice* voice, float* span, int32_t frames);

// MixVoiceReference for each active voice among the first MIXED_VOICE_COUNT.
void MixVoicesReference(float* span, int32_t frames);
