// The mixer's inner loops for x86 machines without AVX2: SSE2, which every
// x86-64 CPU and every CPU the 32-bit Windows build runs on has, two frames
// per pass. Every frame's y and every sum are bit-identical to the one-frame
// formula. Runs on the mixing loop's thread.
#include "audio/mixer_kernels.h"

#if SNOWFIELD_HAS_SSE2_KERNELS

#include <emmintrin.h>
#include <string.h>

namespace {

// Why the results equal the one-frame loop's: 2^31 × y = 2^31 × s0 +
// h × (s1 − s0), with h the fraction halved, is a whole number below 2^48,
// so forming it from exact doubles rounds nothing; and (2^31 × y) ×
// (2^-31 × g) is y × g exactly before its one rounding. The sums are double
// operations rounded like the scalar ones, then rounded to float once.

// Reads the two frames of each pass: frame 0 at `position`, frame 1 one
// advance later.
struct PassReader {
  const int16_t* data;
  uint64_t position;
  uint64_t advance;
  __m128i fractions;  // the two frames' fraction bits, lanes 0 and 1
  __m128i fraction_advance;
};

PassReader StartPasses(const int16_t* data, uint64_t start, uint64_t advance) {
  PassReader reader;
  reader.data = data;
  reader.position = start;
  reader.advance = advance;
  reader.fractions = _mm_set_epi32(0, 0, static_cast<int32_t>(static_cast<uint32_t>(start + advance)),
                                   static_cast<int32_t>(static_cast<uint32_t>(start)));
  reader.fraction_advance = _mm_set1_epi32(static_cast<int32_t>(2u * static_cast<uint32_t>(advance)));
  return reader;
}

// The 32-bit word at a position's index: s0 in its low half, s1 in its high.
inline __m128i PairAt(const int16_t* data, uint64_t position) {
  int32_t word;
  memcpy(&word, data + static_cast<uint32_t>(position >> 32), sizeof(word));
  return _mm_cvtsi32_si128(word);
}

// 2^31 × y of the pass's two frames (lanes 0 and 1); moves on to the next
// pass. The pair multiply-add takes the words apart: weights (1, 0) give s0
// and (−1, 1) give s1 − s0.
inline __m128d NextScaledY(PassReader* reader) {
  const __m128i words =
      _mm_unpacklo_epi32(PairAt(reader->data, reader->position), PairAt(reader->data, reader->position + reader->advance));
  const __m128d s0 = _mm_cvtepi32_pd(_mm_madd_epi16(words, _mm_set1_epi32(0x00000001)));
  const __m128d difference = _mm_cvtepi32_pd(_mm_madd_epi16(words, _mm_set1_epi32(0x0001FFFF)));
  const __m128d half_fraction = _mm_cvtepi32_pd(_mm_srli_epi32(reader->fractions, 1));
  reader->position += 2 * reader->advance;
  reader->fractions = _mm_add_epi32(reader->fractions, reader->fraction_advance);
  return _mm_add_pd(_mm_mul_pd(s0, _mm_set1_pd(2147483648.0)), _mm_mul_pd(half_fraction, difference));
}

// Adds y × (left, right) gains to one frame of floats.
inline void AddFrame(float* frame, __m128d y_both, __m128d gains) {
  const __m128 sum_in = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(frame)));
  const __m128 sum_out = _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(sum_in), _mm_mul_pd(y_both, gains)));
  _mm_store_sd(reinterpret_cast<double*>(frame), _mm_castps_pd(sum_out));
}

void SteadySse2(const int16_t* data, uint64_t start, uint64_t advance, int32_t frames, double gain_left,
                double gain_right, float* out) {
  // y × g = (2^31 × y) × (2^-31 × g) exactly: scaling by a power of two
  // rounds nothing.
  const __m128d gains = _mm_mul_pd(_mm_set_pd(gain_right, gain_left), _mm_set1_pd(1.0 / 2147483648.0));
  PassReader reader = StartPasses(data, start, advance);
  int32_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    const __m128d y = NextScaledY(&reader);
    AddFrame(out + 2 * i, _mm_unpacklo_pd(y, y), gains);
    AddFrame(out + 2 * i + 2, _mm_unpackhi_pd(y, y), gains);
  }
  // A last odd frame, alone.
  PORTABLE_MIX_KERNELS.steady(data, start + static_cast<uint64_t>(i) * advance, advance, frames - i, gain_left,
                              gain_right, out + 2 * i);
}

void RampSse2(const int16_t* data, uint64_t start, uint64_t advance, int32_t frames, double* gain_left,
              double* gain_right, double delta_left, double delta_right, float* out) {
  // The running gains are added to one frame after another, exactly as in
  // the one-frame loop; only y and the sums go two frames at a time.
  __m128d gains = _mm_set_pd(*gain_right, *gain_left);
  const __m128d deltas = _mm_set_pd(delta_right, delta_left);
  const __m128d unscale = _mm_set1_pd(1.0 / 2147483648.0);
  PassReader reader = StartPasses(data, start, advance);
  int32_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    const __m128d y = _mm_mul_pd(NextScaledY(&reader), unscale);
    const __m128d next_gains = _mm_add_pd(gains, deltas);
    AddFrame(out + 2 * i, _mm_unpacklo_pd(y, y), gains);
    AddFrame(out + 2 * i + 2, _mm_unpackhi_pd(y, y), next_gains);
    gains = _mm_add_pd(next_gains, deltas);
  }
  *gain_left = _mm_cvtsd_f64(gains);
  *gain_right = _mm_cvtsd_f64(_mm_unpackhi_pd(gains, gains));
  PORTABLE_MIX_KERNELS.ramp(data, start + static_cast<uint64_t>(i) * advance, advance, frames - i, gain_left,
                            gain_right, delta_left, delta_right, out + 2 * i);
}

}  // namespace

const MixKernels SSE2_MIX_KERNELS = {SteadySse2, RampSse2};

#endif
