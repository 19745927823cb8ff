// The voice table and the mixer entry points that the mixing loop calls.
// Runs on the mixing loop's thread. MixVoices is the fast mixer, whose sums
// equal the reference mixer's bit for bit.
#include "audio/mixer.h"

#include <math.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/mixer_fast.h"
#include "audio/voice.h"

Voice voices[VOICE_COUNT] = {};

void MixVoices(float* span, int32_t frames) { MixVoicesFast(span, frames); }

void ConvertToPcm16(int16_t* out, const float* span, int32_t frames) {
  if (out == nullptr || span == nullptr || frames <= 0) return;
  int32_t i = 0;
#if defined(__SSE2__)
  // Eight samples at a time: NaN to 0, clamp, round in the default mode (ties
  // to even, as nearbyintf), pack. Clamping to whole numbers before rounding
  // gives what rounding before clamping gives.
  const __m128 lowest = _mm_set1_ps(-32768.0f);
  const __m128 highest = _mm_set1_ps(32767.0f);
  for (; i + 8 <= 2 * frames; i += 8) {
    __m128 a = _mm_loadu_ps(span + i);
    __m128 b = _mm_loadu_ps(span + i + 4);
    a = _mm_and_ps(a, _mm_cmpord_ps(a, a));
    b = _mm_and_ps(b, _mm_cmpord_ps(b, b));
    a = _mm_min_ps(_mm_max_ps(a, lowest), highest);
    b = _mm_min_ps(_mm_max_ps(b, lowest), highest);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
  }
#endif
  for (; i < 2 * frames; ++i) {
    // nearbyintf rounds ties to even in the default rounding mode.
    float rounded = nearbyintf(span[i]);
    if (rounded != rounded) rounded = 0.0f;  // NaN carries no sound
    if (rounded > 32767.0f) rounded = 32767.0f;
    if (rounded < -32768.0f) rounded = -32768.0f;
    out[i] = static_cast<int16_t>(rounded);
  }
}
