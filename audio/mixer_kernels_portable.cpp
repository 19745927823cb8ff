// The mixer's inner loops in plain C++, for every build: the i686 Windows
// build and any machine without AVX2 mix through these. Runs on the mixing
// loop's thread; depends only on the kernel interface.
#include "audio/mixer_kernels.h"

namespace {

// One frame: y = s0 + t × (s1 − s0) with t = (fraction >> 1) × 2^-31, added
// to each side in double and stored back as float.
inline void AddFrame(const int16_t* data, uint64_t position, double gain_left, double gain_right, float* frame) {
  const uint32_t index = static_cast<uint32_t>(position >> 32);
  const double s0 = data[index];
  const double s1 = data[index + 1];
  const double t = (static_cast<uint32_t>(position) >> 1) * (1.0 / 2147483648.0);
  const double y = s0 + t * (s1 - s0);
  frame[0] = static_cast<float>(frame[0] + y * gain_left);
  frame[1] = static_cast<float>(frame[1] + y * gain_right);
}

void SteadyPortable(const int16_t* data, uint64_t start, uint64_t advance, int32_t frames, double gain_left,
                    double gain_right, float* out) {
  uint64_t position = start;
  for (int32_t i = 0; i < frames; ++i) {
    AddFrame(data, position, gain_left, gain_right, out + 2 * i);
    position += advance;
  }
}

void RampPortable(const int16_t* data, uint64_t start, uint64_t advance, int32_t frames, double* gain_left,
                  double* gain_right, double delta_left, double delta_right, float* out) {
  uint64_t position = start;
  double left = *gain_left;
  double right = *gain_right;
  for (int32_t i = 0; i < frames; ++i) {
    AddFrame(data, position, left, right, out + 2 * i);
    left += delta_left;
    right += delta_right;
    position += advance;
  }
  *gain_left = left;
  *gain_right = right;
}

}  // namespace

const MixKernels PORTABLE_MIX_KERNELS = {SteadyPortable, RampPortable};
