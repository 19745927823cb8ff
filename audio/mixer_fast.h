// The fast voice mixer behind MixVoices: the same segments, ramps and loop
// handling as the reference mixer, with vector inner loops and no inner loop
// at all for a voice that adds nothing. Its float sums are bit-identical to
// the reference's. Runs on the mixing loop's thread.
#pragma once

#include <stdint.h>

struct Voice;

enum MixerPath : uint8_t {
  MIXER_PATH_PORTABLE = 0,
  MIXER_PATH_AVX2 = 1,
  MIXER_PATH_REFERENCE = 2,  // the reference mixer itself, for comparisons
  MIXER_PATH_SSE2 = 3,  // x86 builds; the best path where AVX2 is missing
};

// The best path this machine runs; chosen before the first mix.
MixerPath BestMixerPath();
// True when this build and machine run the path.
bool MixerPathHere(MixerPath path);
// Switches the inner loops (tests and benchmarks compare the paths). False,
// and no change, when the machine or the build lacks the path.
bool SelectMixerPath(MixerPath path);
MixerPath ActiveMixerPath();
const char* MixerPathName(MixerPath path);

// Mixes one voice over `frames` frames of `span` and advances it. A voice at
// gain 0 on both sides with no ramp under way is only advanced when
// `may_skip_silence` is set, which the caller allows when the span holds no
// float that adding 0 × y would change (-0, a signalling NaN).
void MixVoiceFast(Voice* voice, float* span, int32_t frames, bool may_skip_silence);

// MixVoiceFast for each active voice among the first MIXED_VOICE_COUNT (or
// the reference mixer while MIXER_PATH_REFERENCE is selected).
void MixVoicesFast(float* span, int32_t frames);
