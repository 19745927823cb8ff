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

// The segment bookkeeping, shared with the fast mixer for the same reason.
// The gain ramp one segment mixes with: `frames` of ramp left (0 for steady
// gains) and the per-frame gain steps of each side.
struct SegmentRamp {
  int32_t frames;
  float delta_left;
  float delta_right;
};
// Goes on with the ramp under way while its targets stand, otherwise starts
// a new one for each side whose gain moves; cuts `*frames` to the ramp's end.
SegmentRamp StartSegmentRamp(Voice* voice, int32_t* frames);
// Stores the running gains (1.0 = gain 255) after `frames` of a ramped
// segment and lands them on the targets when the ramp ends there. True when
// it has ended.
bool EndSegmentRamp(Voice* voice, const SegmentRamp& ramp, int32_t frames, double gain_left, double gain_right);
// Stores the 32.32 `position` a segment ended at, taking the loop boundary
// first when the segment ran up to it. True when the voice goes on mixing
// into the span; false when the span is done or the voice has gone idle.
bool EndSegment(Voice* voice, uint64_t position, bool at_boundary);

// Mixes one voice over `frames` stereo float frames of `span` and advances it.
void MixVoiceReference(Voice* voice, float* span, int32_t frames);

// MixVoiceReference for each active voice among the first MIXED_VOICE_COUNT.
void MixVoicesReference(float* span, int32_t frames);
