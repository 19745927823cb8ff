// The voice table and the mixer entry points that the mixing loop calls.
// Runs on the mixing loop's thread. MixVoices is the fast mixer, whose sums
// equal the reference mixer's bit for bit.
#include "audio/mixer.h"

#include <math.h>

#include "audio/mixer_fast.h"
#include "audio/voice.h"

Voice voices[VOICE_COUNT] = {};

void MixVoices(float* span, int32_t frames) { MixVoicesFast(span, frames); }

void ConvertToPcm16(int16_t* out, const float* span, int32_t frames) {
  if (out == nullptr || span == nullptr || frames <= 0) return;
  for (int32_t i = 0; i < 2 * frames; ++i) {
    // nearbyintf rounds ties to even in the default rounding mode.
    float rounded = nearbyintf(span[i]);
    if (rounded != rounded) rounded = 0.0f;  // NaN carries no sound
    if (rounded > 32767.0f) rounded = 32767.0f;
    if (rounded < -32768.0f) rounded = -32768.0f;
    out[i] = static_cast<int16_t>(rounded);
  }
}
