// The mixer's inner loops for x86 machines with AVX2 (the 64-bit builds and
// the 32-bit Windows one), chosen at run time: four frames per pass, every
// frame's y and every sum bit-identical to the one-frame formula. Runs on the
// mixing loop's thread; compiled for AVX2 by function attribute only, so the
// rest of the program keeps its baseline.
#include "audio/mixer_kernels.h"

#if SNOWFIELD_HAS_AVX2_KERNELS

#include <immintrin.h>

#define AVX2_FUNCTION __attribute__((target("avx2")))
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

// Why the results equal the one-frame loop's:
// - t × (s1 − s0) multiplies 31 bits by 17 and s0 + that spans 48 bits, so y
//   is exact in double whichever way it is formed;
// - t is built as the double 1 + fraction × 2^-32 minus 1.0, exact since the
//   fraction's lowest bit is clear;
// - each side's product and sum are separate double operations rounded like
//   the scalar ones, then rounded to float once. No fused multiply-add is
//   enabled here, so none can be contracted.

// Lanes hold the positions of frames 0, 2, 1, 3 of a group, so that
// unpacking y gives (y0 y0 y1 y1) and (y2 y2 y3 y3) in buffer order.
AVX2_INLINE __m256i GroupPositions(uint64_t start, uint64_t advance) {
  return _mm256_set_epi64x(static_cast<long long>(start + 3 * advance), static_cast<long long>(start + advance),
                           static_cast<long long>(start + 2 * advance), static_cast<long long>(start));
}

// 2^31 × y of the four frames of a group at `position` (frame 0), in lane
// order 0, 2, 1, 3; `positions` holds the same positions in that lane order.
// In integers 2^31 × y = 2^31 × s0 + h × (s1 − s0), with h the fraction
// halved, is exact in 48 bits; it is converted to double without the
// conversion unit (which the float sums keep busy): 1.5 × 2^52 has unit
// spacing, so adding an integer below 2^51 to its bits adds it to its value.
AVX2_INLINE __m256d GroupScaledY(const int16_t* data, uint64_t position, uint64_t advance, __m256i positions) {
  // One 32-bit read per frame holds s0 (low half) and s1 (high half). Plain
  // loads: a gather instruction is several times slower on the machines
  // measured.
  const __m128i w0 = _mm_loadu_si32(data + static_cast<uint32_t>(position >> 32));
  const __m128i w1 = _mm_loadu_si32(data + static_cast<uint32_t>((position + advance) >> 32));
  const __m128i w2 = _mm_loadu_si32(data + static_cast<uint32_t>((position + 2 * advance) >> 32));
  const __m128i w3 = _mm_loadu_si32(data + static_cast<uint32_t>((position + 3 * advance) >> 32));
  const __m128i words = _mm_unpacklo_epi64(_mm_unpacklo_epi32(w0, w2), _mm_unpacklo_epi32(w1, w3));
  // Each 64-bit lane's low half holds its frame's word; mul_epi32 reads only
  // that. The pair multiply-add takes s0 and s1 apart with weights per half:
  // (−2^15, 0) gives −2^15 × s0, which times −2^16 is 2^31 × s0, and (−1, 1)
  // gives s1 − s0; both fit 32 bits, and the lane's zero high half stays 0.
  const __m256i lanes = _mm256_cvtepu32_epi64(words);
  const __m256i negative_scaled_s0 = _mm256_madd_epi16(lanes, _mm256_set1_epi64x(0x8000));
  const __m256i scaled_s0 = _mm256_mul_epi32(negative_scaled_s0, _mm256_set1_epi64x(0xFFFF0000LL));
  const __m256i difference = _mm256_madd_epi16(lanes, _mm256_set1_epi64x(0x0001FFFF));
  const __m256i half_fraction = _mm256_srli_epi32(positions, 1);
  const __m256i scaled_y = _mm256_add_epi64(scaled_s0, _mm256_mul_epi32(half_fraction, difference));
  const __m256i magic_bits = _mm256_set1_epi64x(0x4338000000000000LL);
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(scaled_y, magic_bits)),
                       _mm256_set1_pd(6755399441055744.0));
}

// Adds (y y') × gains to two frames of floats.
AVX2_INLINE void AddTwoFrames(float* frame, __m256d y_pair, __m256d gains) {
  const __m256d sums = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(frame)), _mm256_mul_pd(y_pair, gains));
  _mm_storeu_ps(frame, _mm256_cvtpd_ps(sums));
}

AVX2_FUNCTION void SteadyAvx2(const int16_t* data, uint64_t start, uint64_t advance, int32_t frames,
                              double gain_left, double gain_right, float* out) {
  int32_t i = 0;
  if (frames >= 4) {
    // y × g = (2^31 × y) × (2^-31 × g) exactly: scaling by a power of two
    // rounds nothing.
    const __m256d gains = _mm256_mul_pd(_mm256_set_pd(gain_right, gain_left, gain_right, gain_left),
                                        _mm256_set1_pd(1.0 / 2147483648.0));
    const __m256i group_advance = _mm256_set1_epi64x(static_cast<long long>(4 * advance));
    __m256i positions = GroupPositions(start, advance);
    uint64_t position = start;
    for (; i + 4 <= frames; i += 4) {
      const __m256d y = GroupScaledY(data, position, advance, positions);
      position += 4 * advance;
      AddTwoFrames(out + 2 * i, _mm256_unpacklo_pd(y, y), gains);
      AddTwoFrames(out + 2 * i + 4, _mm256_unpackhi_pd(y, y), gains);
      positions = _mm256_add_epi64(positions, group_advance);
    }
  }
  // The last frames of the segment, fewer than a group, one by one.
  PORTABLE_MIX_KERNELS.steady(data, start + static_cast<uint64_t>(i) * advance, advance, frames - i, gain_left,
                              gain_right, out + 2 * i);
}

AVX2_FUNCTION void RampAvx2(const int16_t* data, uint64_t start, uint64_t advance, int32_t frames,
                            double* gain_left, double* gain_right, double delta_left, double delta_right,
                            float* out) {
  // The running gains are added to one frame after another, exactly as in
  // the one-frame loop; only y and the sums go four frames at a time.
  __m128d gains = _mm_set_pd(*gain_right, *gain_left);
  const __m128d deltas = _mm_set_pd(delta_right, delta_left);
  int32_t i = 0;
  if (frames >= 4) {
    const __m256i group_advance = _mm256_set1_epi64x(static_cast<long long>(4 * advance));
    const __m256d unscale = _mm256_set1_pd(1.0 / 2147483648.0);
    __m256i positions = GroupPositions(start, advance);
    uint64_t position = start;
    for (; i + 4 <= frames; i += 4) {
      const __m256d y = _mm256_mul_pd(GroupScaledY(data, position, advance, positions), unscale);
      position += 4 * advance;
      const __m128d g1 = _mm_add_pd(gains, deltas);
      const __m128d g2 = _mm_add_pd(g1, deltas);
      const __m128d g3 = _mm_add_pd(g2, deltas);
      AddTwoFrames(out + 2 * i, _mm256_unpacklo_pd(y, y), _mm256_set_m128d(g1, gains));
      AddTwoFrames(out + 2 * i + 4, _mm256_unpackhi_pd(y, y), _mm256_set_m128d(g3, g2));
      gains = _mm_add_pd(g3, deltas);
      positions = _mm256_add_epi64(positions, group_advance);
    }
  }
  *gain_left = _mm_cvtsd_f64(gains);
  *gain_right = _mm_cvtsd_f64(_mm_unpackhi_pd(gains, gains));
  // The last frames of the segment, fewer than a group, one by one.
  PORTABLE_MIX_KERNELS.ramp(data, start + static_cast<uint64_t>(i) * advance, advance, frames - i, gain_left,
                            gain_right, delta_left, delta_right, out + 2 * i);
}

}  // namespace

const MixKernels AVX2_MIX_KERNELS = {SteadyAvx2, RampAvx2};

#endif
