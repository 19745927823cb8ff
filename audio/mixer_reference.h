// The straightforward voice mixer, kept as the reference that any faster
// mixer must match byte for byte. Runs on the mixing loop's thread; reads the
// voice table and the ramp values derived at playback start.
#pragma once

#include <stdint.h>

struct Voice;

// The loop boundary arithmetic, shared with the fast mixer so that both take
// every boundary alike. Frames until the voice's position reaches its loop
// boundary in its direction, counted with 24 fraction bits and at least 1
// while any distance is left, or UINT64_MAX when the boundary lies 2^24
// samples or more away.
uint64_t FramesToBoundary(const Voice* voice);
// Wraps, reflects or ends a voice that has reached its boundary, with its
// 32.32 `position` (not yet stored) updated in place. False when the voice
// has gone idle.
bool TakeBoundary(Voice* voice, uint64_t* position);

// Mixes one voice over `frames` stereo float frames of `span` and advances it.
void MixVoiceReference(Voice* voice, float* span, int32_t frames);

// MixVoiceReference for each active voice among the first MIXED_VOICE_COUNT.
void MixVoicesReference(float* span, int32_t frames);
