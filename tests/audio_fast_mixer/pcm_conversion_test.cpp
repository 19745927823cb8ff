// The PCM conversion works eight samples at a time where it can: every
// awkward value, at every position of a block (vector lanes and the tail),
// must convert as the one-sample rule says.
#include <gtest/gtest.h>

#include <math.h>

#include <limits>
#include <vector>

#include "audio/mixer.h"

namespace {

// Round to nearest, ties to even; NaN to 0; clamp to 16 bits.
int16_t Expected(float value) {
  if (value != value) return 0;
  const float rounded = nearbyintf(value);
  if (rounded > 32767.0f) return 32767;
  if (rounded < -32768.0f) return -32768;
  return static_cast<int16_t>(rounded);
}

TEST(FastPcmConversion, AwkwardValuesConvertAlikeInEveryPosition) {
  const float awkward[] = {0.5f, 1.5f, 2.5f, -0.5f, -2.5f, -0.0f, 0.49999997f, 32766.5f, 32767.5f, 32768.0f,
                           -32768.5f, -32769.0f, 2147483648.0f, -3e9f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
  constexpr int32_t FRAMES = 13;  // 26 samples: three groups of eight and a tail of two
  for (float value : awkward) {
    for (int32_t at = 0; at < 2 * FRAMES; ++at) {
      std::vector<float> span(2 * FRAMES, 1000.25f);
      span[at] = value;
      std::vector<int16_t> out(2 * FRAMES, 7);
      ConvertToPcm16(out.data(), span.data(), FRAMES);
      for (int32_t i = 0; i < 2 * FRAMES; ++i) {
        ASSERT_EQ(out[i], Expected(span[i])) << "value " << value << " at " << at << ", sample " << i;
      }
    }
  }
}

}  // namespace
