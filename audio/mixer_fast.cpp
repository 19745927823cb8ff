// The fast voice mixer: per voice, segments end at the loop boundary, the
// ramp's end or the span's end exactly as in the reference mixer; inside a
// segment the position of every frame follows from its start by one
// multiplication, which lets the kernels mix several frames at once and lets
// a silent voice jump to its segment's end. The loop boundaries are the
// reference mixer's own functions. Runs on the mixing loop's thread;
// depends on the Sample record, the ramp values and the kernels.
#include "audio/mixer_fast.h"

#include <math.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/mixer_kernels.h"
#include "audio/mixer_reference.h"
#include "audio/mixer_segments.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"

namespace {

constexpr uint32_t NEGATIVE_ZERO_BITS = 0x80000000u;
constexpr uint32_t MAGNITUDE_BITS = 0x7fffffffu;
constexpr uint32_t INFINITY_BITS = 0x7f800000u;

bool CpuHasAvx2() {
#if SNOWFIELD_HAS_AVX2_KERNELS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

const MixKernels* KernelsOf(MixerPath path) {
#if SNOWFIELD_HAS_AVX2_KERNELS
  if (path == MIXER_PATH_AVX2) return &AVX2_MIX_KERNELS;
#endif
#if SNOWFIELD_HAS_SSE2_KERNELS
  if (path == MIXER_PATH_SSE2) return &SSE2_MIX_KERNELS;
#endif
  (void)path;
  return &PORTABLE_MIX_KERNELS;
}

// Set before main: the mixer first runs from a frame, long after start-up.
const bool cpu_has_avx2 = CpuHasAvx2();
const MixerPath best_path = cpu_has_avx2                  ? MIXER_PATH_AVX2
                            : SNOWFIELD_HAS_SSE2_KERNELS ? MIXER_PATH_SSE2
                                                         : MIXER_PATH_PORTABLE;
MixerPath active_path = best_path;
const MixKernels* active_kernels = KernelsOf(best_path);

// The position after `frames` frames from `position`: each frame clears the
// lowest fraction bit and adds the step, all modulo 2^64.
uint64_t AdvancePosition(uint64_t position, uint64_t step, int32_t frames) {
  if (frames <= 0) return position;
  const uint64_t advance = step & ~static_cast<uint64_t>(1);
  return (position & ~static_cast<uint64_t>(1)) + static_cast<uint64_t>(frames - 1) * advance + step;
}

// Adding a double ±0 and rounding back changes only -0 (to +0) and a
// signalling NaN (to a quiet one); a span that holds neither stays without
// them, since no sum of the mixer's finite terms rounds to -0.
bool ZeroAddsWouldChange(const float* span, int32_t frames) {
  const int32_t count = 2 * frames;
  int32_t i = 0;
  uint32_t found = 0;
#if defined(__SSE2__)
  // As integers: -0 is the sign bit alone; a NaN's magnitude lies above infinity's.
  const __m128i negative_zero = _mm_set1_epi32(static_cast<int32_t>(NEGATIVE_ZERO_BITS));
  const __m128i magnitude = _mm_set1_epi32(static_cast<int32_t>(MAGNITUDE_BITS));
  const __m128i infinity = _mm_set1_epi32(static_cast<int32_t>(INFINITY_BITS));
  __m128i any = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(span + i));
    any = _mm_or_si128(any, _mm_cmpeq_epi32(bits, negative_zero));
    any = _mm_or_si128(any, _mm_cmpgt_epi32(_mm_and_si128(bits, magnitude), infinity));
  }
  found = static_cast<uint32_t>(_mm_movemask_epi8(any));
#endif
  for (; i < count; ++i) {
    uint32_t bits;
    memcpy(&bits, &span[i], sizeof(bits));
    found |= (bits == NEGATIVE_ZERO_BITS || (bits & MAGNITUDE_BITS) > INFINITY_BITS) ? 1u : 0u;
  }
  return found != 0;
}

// Both gains 0 and no gain left to ramp down: every frame adds ±0.
bool IsSilent(const Voice* voice) {
  return voice->volume_left == 0 && voice->volume_right == 0 && voice->current_left == 0 &&
         voice->current_right == 0;
}

}  // namespace

MixerPath BestMixerPath() { return best_path; }

bool MixerPathHere(MixerPath path) {
  switch (path) {
    case MIXER_PATH_PORTABLE:
    case MIXER_PATH_REFERENCE:
      return true;
    case MIXER_PATH_SSE2:
      return SNOWFIELD_HAS_SSE2_KERNELS != 0;
    case MIXER_PATH_AVX2:
      return cpu_has_avx2;
  }
  return false;
}

bool SelectMixerPath(MixerPath path) {
  if (!MixerPathHere(path)) return false;
  active_path = path;
  active_kernels = KernelsOf(path);
  return true;
}

MixerPath ActiveMixerPath() { return active_path; }

const char* MixerPathName(MixerPath path) {
  switch (path) {
    case MIXER_PATH_AVX2:
      return "AVX2";
    case MIXER_PATH_SSE2:
      return "SSE2";
    case MIXER_PATH_REFERENCE:
      return "reference";
    case MIXER_PATH_PORTABLE:
      break;
  }
  return "portable";
}

void MixVoiceFast(Voice* voice, float* span, int32_t frames, bool may_skip_silence) {
  if (voice == nullptr || voice->sample == nullptr || span == nullptr || frames <= 0) return;
  if (StopsWithoutData(voice)) return;
  const MixKernels* kernels = active_kernels;
  float* cursor = span;
  int32_t frames_left = frames;
  while (frames_left > 0) {
    int32_t n = frames_left;
    bool at_boundary = false;
    const uint64_t to_boundary = FramesToBoundary(voice);
    if (to_boundary <= static_cast<uint32_t>(n)) {
      n = static_cast<int32_t>(to_boundary);
      at_boundary = true;
    }
    const int32_t unramped_n = n;

    const SegmentRamp ramp = StartSegmentRamp(voice, &n);

    uint64_t step = (static_cast<uint64_t>(voice->step_int) << 32) | voice->step_frac;
    if (voice->direction != DIRECTION_FORWARD) step = ~step + 1;
    const uint64_t start = SegmentPosition(voice) & ~static_cast<uint64_t>(1);
    const uint64_t advance = step & ~static_cast<uint64_t>(1);
    const int16_t* data = voice->sample->data;
    const double running_left = static_cast<float>(voice->current_left) * (1.0f / 256.0f) * voice_gain_unit;
    const double running_right = static_cast<float>(voice->current_right) * (1.0f / 256.0f) * voice_gain_unit;

    if (ramp.frames <= 0) {
      // At both gains +0 every frame adds ±0, which the caller has made sure
      // changes no float of the span.
      const bool silent = may_skip_silence && IsSilent(voice);
      if (!silent && n > 0) {
        const int32_t paired = n & ~1;
        const double steady_left = static_cast<float>(voice->volume_left) * voice_gain_unit;
        const double steady_right = static_cast<float>(voice->volume_right) * voice_gain_unit;
        kernels->steady(data, start, advance, paired, steady_left, steady_right, cursor);
        if (paired != n) {
          kernels->steady(data, start + static_cast<uint64_t>(paired) * advance, advance, 1, running_left,
                          running_right, cursor + 2 * paired);
        }
      }
    } else {
      double gain_left = running_left;
      double gain_right = running_right;
      if (n > 0) {
        kernels->ramp(data, start, advance, n, &gain_left, &gain_right, ramp.delta_left, ramp.delta_right, cursor);
      }
      if (EndSegmentRamp(voice, ramp, n, gain_left, gain_right) && n != unramped_n) {
        StoreSegmentPosition(voice, AdvancePosition(SegmentPosition(voice), step, n));
        cursor += 2 * n;
        frames_left -= n;
        continue;
      }
    }

    if (!EndSegment(voice, AdvancePosition(SegmentPosition(voice), step, n), at_boundary)) return;
    cursor += 2 * n;
    frames_left -= n;
  }
}

void MixVoicesFast(float* span, int32_t frames) {
  if (span == nullptr || frames <= 0) return;
  if (active_path == MIXER_PATH_REFERENCE) {
    MixVoicesReference(span, frames);
    return;
  }
  // The span is only read for -0 and NaNs when some voice stands silent
  // already; one that a ramp brings to silence within the span then mixes
  // its zeros, which gives the same sums.
  bool any_silent = false;
  for (int i = 0; i < MIXED_VOICE_COUNT && !any_silent; ++i) {
    any_silent = voices[i].sample != nullptr && IsSilent(&voices[i]);
  }
  const bool may_skip_silence = any_silent && !ZeroAddsWouldChange(span, frames);
  for (int i = 0; i < MIXED_VOICE_COUNT; ++i) {
    if (voices[i].sample != nullptr) MixVoiceFast(&voices[i], span, frames, may_skip_silence);
  }
}
