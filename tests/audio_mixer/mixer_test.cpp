// The voice mixer on voices and samples built here: segment ends at loop
// boundaries, the three loop kinds, gain ramps, the steady two-frame passes
// and the PCM conversion.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <limits>
#include <vector>

#include "audio/mixer.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "tests/audio_mixer/test_samples.h"

namespace {

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_rate = 44100;
    ComputeOutputDerivedValues();
    memset(voices, 0, sizeof(voices));
    for (int i = 0; i < VOICE_COUNT; ++i) voices[i].index = i;
  }
  void TearDown() override {
    memset(voices, 0, sizeof(voices));
    output_rate = 44100;
    ComputeOutputDerivedValues();
  }

  // Mixes into a fresh buffer prefilled with `fill`; returns the left side.
  std::vector<float> MixLeft(int32_t frames, float fill = 0.0f) {
    buffer.assign(2 * static_cast<size_t>(frames), fill);
    MixVoices(buffer.data(), frames);
    std::vector<float> left(frames);
    for (int32_t i = 0; i < frames; ++i) left[i] = buffer[2 * i];
    return left;
  }

  std::vector<float> buffer;
};

uint64_t Fixed(double value) { return static_cast<uint64_t>(value * 4294967296.0); }

TEST_F(MixerTest, NonPositiveFrameCountsChangeNothing) {
  TestSample sample;
  MakeTestSample(&sample, IndexRamp(16), LOOP_NONE);
  StartSteadyVoice(&voices[0], &sample.sample, 1.0, 255, 0);
  voices[0].volume_left = 40;  // a pending ramp would change current_left
  Voice before = voices[0];
  float span[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  for (int32_t frames : {0, -1, std::numeric_limits<int32_t>::min()}) {
    MixVoices(span, frames);
    EXPECT_EQ(memcmp(&before, &voices[0], sizeof(Voice)), 0) << frames;
    EXPECT_EQ(span[0], 1.0f);
    EXPECT_EQ(span[3], 4.0f);
  }
}

TEST_F(MixerTest, IdleVoicesAddNothingAndKeepTheirFields) {
  TestSample sample;
  MakeTestSample(&sample, std::vector<int16_t>(64, 1000), LOOP_FORWARD, 0, 64);
  // Voice 0 idle but with stale state; voice 1 plays.
  StartSteadyVoice(&voices[0], &sample.sample, 1.0, 255, 255);
  voices[0].sample = nullptr;
  StartSteadyVoice(&voices[1], &sample.sample, 1.0, 255, 255);
  // Voice 64 is beyond the mixed voices and must stay silent.
  StartSteadyVoice(&voices[64], &sample.sample, 1.0, 255, 255);
  Voice idle_before = voices[0];
  Voice unmixed_before = voices[64];
  std::vector<float> left = MixLeft(8);
  for (float value : left) EXPECT_EQ(value, 1000.0f);
  EXPECT_EQ(memcmp(&idle_before, &voices[0], sizeof(Voice)), 0);
  EXPECT_EQ(memcmp(&unmixed_before, &voices[64], sizeof(Voice)), 0);
}

TEST_F(MixerTest, DegenerateVoicesNeitherReadNorHang) {
  // The silent sample has no data: a note on it must end without a read.
  StartSteadyVoice(&voices[0], &silent_sample, 1.0, 255, 255);
  std::vector<float> left = MixLeft(16);
  EXPECT_EQ(voices[0].sample, nullptr);
  for (float value : left) EXPECT_EQ(value, 0.0f);
  // Nor may one that stands anywhere else in it (ASan sees the read).
  StartSteadyVoice(&voices[0], &silent_sample, 1.0, 255, 255, 5.5);
  left = MixLeft(16);
  EXPECT_EQ(voices[0].sample, nullptr);
  for (float value : left) EXPECT_EQ(value, 0.0f);

  TestSample sample;
  MakeTestSample(&sample, std::vector<int16_t>(32, 500), LOOP_FORWARD, 0, 32);
  struct Case {
    const char* name;
    uint32_t step_int, step_frac;
  } cases[] = {{"zero step", 0, 0}, {"step below 2^-24", 0, 100}};
  for (const Case& c : cases) {
    StartSteadyVoice(&voices[0], &sample.sample, 0.0, 255, 255, 3.0);
    voices[0].step_int = c.step_int;
    voices[0].step_frac = c.step_frac;
    left = MixLeft(300);
    EXPECT_EQ(voices[0].pos_int, 3u) << c.name;
    EXPECT_EQ(left[299], 500.0f) << c.name;
  }

  // A loop without frames cannot wrap; the voice ends at its boundary.
  MakeTestSample(&sample, std::vector<int16_t>(8, 500), LOOP_NONE);
  sample.sample.loop_kind = LOOP_FORWARD;
  sample.sample.loop_start = 4;
  sample.sample.loop_length = 0;
  StartSteadyVoice(&voices[0], &sample.sample, 1.0, 255, 255);
  MixLeft(16);
  EXPECT_EQ(voices[0].sample, nullptr);
}

TEST_F(MixerTest, NonLoopingSampleEndsInsideTheSpan) {
  // Frame k of the sample holds k × 100; it ends after frame 9.
  struct Case {
    double step;
    std::vector<float> mixed;  // the frames that lie before the sample's end
  } cases[] = {
      {1.0, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
      {1.5, {0, 150, 300, 450, 600, 750, 900}},
      {3.0, {0, 300, 600, 900}},
      // Past the last frame it interpolates towards the zero padding.
      {2.375, {0, 237.5, 475, 712.5, 450}},
  };
  for (const Case& c : cases) {
    TestSample sample;
    MakeTestSample(&sample, IndexRamp(10), LOOP_NONE);
    StartSteadyVoice(&voices[0], &sample.sample, c.step, 255, 0);
    const float fill = 0.25f;
    std::vector<float> left = MixLeft(16, fill);
    for (size_t i = 0; i < 16; ++i) {
      float expected = i < c.mixed.size() ? c.mixed[i] + fill : fill;
      EXPECT_EQ(left[i], expected) << "step " << c.step << " frame " << i;
    }
    EXPECT_EQ(voices[0].sample, nullptr) << c.step;
    EXPECT_EQ(voices[0].pos_int, 0u);
    EXPECT_EQ(voices[0].pos_frac, 0u);
  }
}

TEST_F(MixerTest, ForwardLoopWrapsByWholeLoopLengths) {
  // Loop over frames 4..5; a mixed value names the frame it was read at.
  struct Case {
    double step;
    double start;
    std::vector<float> mixed;
  } cases[] = {
      {1.0, 0.0, {0, 100, 200, 300, 400, 500, 400, 500}},
      {5.0, 0.0, {0, 500, 400, 500, 400, 500, 400, 500}},  // step beyond the loop
      {7.0, 1.0, {100, 400, 500, 400, 500, 400, 500, 400}},
      // Started beyond the loop end: plays on to the end of the sample first.
      {1.0, 7.0, {700, 800, 900, 400, 500, 400, 500, 400}},
  };
  for (const Case& c : cases) {
    TestSample sample;
    MakeTestSample(&sample, IndexRamp(10), LOOP_FORWARD, 4, 2);
    StartSteadyVoice(&voices[0], &sample.sample, c.step, 255, 0, c.start);
    std::vector<float> left = MixLeft(8);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(left[i], c.mixed[i]) << "step " << c.step << " frame " << i;
    EXPECT_EQ(voices[0].sample, &sample.sample);
    EXPECT_GE(voices[0].pos_int, 4u);
    EXPECT_LT(voices[0].pos_int, 6u);
  }
}

TEST_F(MixerTest, ForwardLoopKeepsTheFractionAcrossTheWrap) {
  TestSample sample;
  MakeTestSample(&sample, IndexRamp(8), LOOP_FORWARD, 4, 2);
  StartSteadyVoice(&voices[0], &sample.sample, 2.5, 255, 0, 3.0);
  MixLeft(1);  // 3.0 + 2.5 = 5.5 stays inside the loop
  MixLeft(1);  // 8.0 wraps to 4.0
  EXPECT_EQ(voices[0].pos_int, 4u);
  EXPECT_EQ(voices[0].pos_frac, 0u);
  MixLeft(1);  // 6.5 wraps to 4.5
  EXPECT_EQ(voices[0].pos_int, 4u);
  EXPECT_EQ(voices[0].pos_frac, 0x80000000u);
}

TEST_F(MixerTest, PingPongReflectsAtBothEnds) {
  // Loop over frames 2..5 (start 2, end 6); positions in 32.32.
  struct Case {
    const char* name;
    double start;
    int32_t direction;
    double step;
    int32_t frames;
    uint64_t position;  // expected afterwards
    int32_t direction_after;
  } cases[] = {
      {"end", 5.0, DIRECTION_FORWARD, 1.0, 1, Fixed(6.0) - 1, DIRECTION_BACKWARD},
      // The first advance after the reflection clears the lowest fraction bit.
      {"end, one frame back", 5.0, DIRECTION_FORWARD, 1.0, 2, Fixed(5.0) - 2, DIRECTION_BACKWARD},
      {"start", 3.0, DIRECTION_BACKWARD, 1.0, 1, Fixed(2.0) - 1, DIRECTION_FORWARD},
      {"to the start and back", 5.0, DIRECTION_FORWARD, 5.0, 1, Fixed(2.0), DIRECTION_FORWARD},
      {"three bounces", 5.0, DIRECTION_FORWARD, 9.0, 1, Fixed(6.0) - 1, DIRECTION_BACKWARD},
      // 5.5 → 6 → 2 → 2.5: the ε of the second reflection is lost with the
      // lowest fraction bit at the next advance.
      {"round trip", 5.5, DIRECTION_FORWARD, 0.5, 10, Fixed(2.5), DIRECTION_FORWARD},
  };
  for (const Case& c : cases) {
    TestSample sample;
    MakeTestSample(&sample, IndexRamp(8), LOOP_PINGPONG, 2, 4);
    StartSteadyVoice(&voices[0], &sample.sample, c.step, 255, 0, c.start);
    voices[0].direction = c.direction;
    MixLeft(c.frames);
    uint64_t position = (static_cast<uint64_t>(voices[0].pos_int) << 32) | voices[0].pos_frac;
    EXPECT_EQ(position, c.position) << c.name;
    EXPECT_EQ(voices[0].direction, c.direction_after) << c.name;
    EXPECT_EQ(voices[0].sample, &sample.sample) << c.name;
  }
}

TEST_F(MixerTest, PingPongTurningAtFrameZeroStaysInsideTheData) {
  // Loop over frames 0..3. A backward voice that reaches frame 0 itself, or
  // stops a hair above it where the 24-bit frame count rounds, would reflect
  // to one 2^-32 before the data and read there; it turns at frame 0.
  struct Case {
    const char* name;
    uint64_t start;  // 32.32, moving backward
    std::vector<float> mixed;
    uint64_t position;  // afterwards
    int32_t direction_after;
  } cases[] = {
      {"lands on frame 0", Fixed(2.0), {200, 100, 0, 100}, Fixed(2.0), DIRECTION_FORWARD},
      {"stops a hair above frame 0", Fixed(2.0) + 100, {200, 100, 0, 100}, Fixed(2.0), DIRECTION_FORWARD},
      // Turns at once, then plays up to the loop end and turns there.
      {"starts on frame 0", 0, {0, 100, 200, 300}, Fixed(4.0) - 1, DIRECTION_BACKWARD},
  };
  for (const Case& c : cases) {
    TestSample sample;
    MakeTestSample(&sample, IndexRamp(8), LOOP_PINGPONG, 0, 4);
    StartSteadyVoice(&voices[0], &sample.sample, 1.0, 255, 0);
    voices[0].direction = DIRECTION_BACKWARD;
    voices[0].pos_int = static_cast<uint32_t>(c.start >> 32);
    voices[0].pos_frac = static_cast<uint32_t>(c.start);
    std::vector<float> left = MixLeft(4);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(left[i], c.mixed[i], 0.001f) << c.name << " frame " << i;
    uint64_t position = (static_cast<uint64_t>(voices[0].pos_int) << 32) | voices[0].pos_frac;
    EXPECT_EQ(position, c.position) << c.name;
    EXPECT_EQ(voices[0].direction, c.direction_after) << c.name;
    EXPECT_EQ(voices[0].sample, &sample.sample) << c.name;
  }
}

TEST_F(MixerTest, PingPongReturnHalfReadsBackwards) {
  TestSample sample;
  MakeTestSample(&sample, IndexRamp(8), LOOP_PINGPONG, 2, 4);
  StartSteadyVoice(&voices[0], &sample.sample, 1.0, 255, 0, 3.0);
  std::vector<float> left = MixLeft(10);
  // Forward 3, 4, 5; just below 6 the guard repeats frame 5; then backward
  // from just below each frame, and forward again from just above 2.
  const float expected[] = {300, 400, 500, 500, 500, 400, 300, 200, 300, 400};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(left[i], expected[i], 0.001f) << i;
}

TEST_F(MixerTest, NewNoteRampsUpOverRampLength) {
  struct Case {
    int32_t rate;
    int32_t ramp_frames;
  } cases[] = {{44100, 128}, {48000, 139}, {22050, 64}};
  for (const Case& c : cases) {
    output_rate = c.rate;
    ComputeOutputDerivedValues();
    TestSample sample;
    MakeTestSample(&sample, std::vector<int16_t>(64, 1000), LOOP_FORWARD, 0, 64);
    StartSteadyVoice(&voices[0], &sample.sample, 1.0, 200, 0);
    voices[0].current_left = 0;  // a note-on starts from silence
    std::vector<float> left = MixLeft(c.ramp_frames - 1);
    EXPECT_EQ(left[0], 0.0f) << c.rate;
    for (int i = 1; i < c.ramp_frames - 1; ++i) ASSERT_GT(left[i], left[i - 1]) << c.rate << " " << i;
    EXPECT_EQ(voices[0].ramp_remaining, 1) << c.rate;
    EXPECT_NE(voices[0].current_left, 200 * 256) << c.rate;

    left = MixLeft(3);
    EXPECT_EQ(voices[0].ramp_remaining, 0) << c.rate;
    EXPECT_EQ(voices[0].current_left, 200 * 256) << c.rate;
    EXPECT_EQ(voices[0].current_right, 0);
    EXPECT_EQ(voices[0].ramp_delta_left, 0.0f);
    // The frames after the ramp are at the steady gain.
    float steady = static_cast<float>(1000.0 * static_cast<double>(200.0f * GAIN_SCALE));
    EXPECT_EQ(left[1], steady) << c.rate;
    EXPECT_EQ(left[2], steady) << c.rate;
    EXPECT_LT(left[0], steady) << c.rate;
    for (size_t i = 1; i < buffer.size(); i += 2) EXPECT_EQ(buffer[i], 0.0f);
  }
}

TEST_F(MixerTest, GainChangeMidRampStartsAFreshRamp) {
  TestSample sample;
  MakeTestSample(&sample, std::vector<int16_t>(64, 1000), LOOP_FORWARD, 0, 64);
  StartSteadyVoice(&voices[0], &sample.sample, 1.0, 200, 0);
  voices[0].current_left = 0;
  std::vector<float> first = MixLeft(64);
  int32_t halfway = voices[0].current_left;
  EXPECT_NEAR(halfway, 100 * 256, 1);

  voices[0].volume_left = 50;
  std::vector<float> second = MixLeft(127);
  // The new ramp goes on from where the gain stood.
  EXPECT_NEAR(second[0], first[63] + (first[63] - first[62]), 0.01f);
  EXPECT_LT(second[1], second[0]);
  EXPECT_EQ(voices[0].ramp_target_left, 50);
  EXPECT_EQ(voices[0].ramp_remaining, 1);
  MixLeft(1);
  EXPECT_EQ(voices[0].ramp_remaining, 0);
  EXPECT_EQ(voices[0].current_left, 50 * 256);
}

TEST_F(MixerTest, OddSteadySegmentEndsAtTheRunningGains) {
  // current_left's integer part equals the target, so no ramp starts, yet the
  // running gain differs from the steady one.
  TestSample sample;
  MakeTestSample(&sample, std::vector<int16_t>(64, 1000), LOOP_FORWARD, 0, 64);
  const float steady = static_cast<float>(1000.0 * static_cast<double>(100.0f * GAIN_SCALE));
  const float running =
      static_cast<float>(1000.0 * static_cast<double>(25855.0f * (1.0f / 256.0f) * GAIN_SCALE));
  ASSERT_NE(steady, running);
  struct Case {
    int32_t frames;
    float last;
  } cases[] = {{3, running}, {4, steady}, {1, running}};
  for (const Case& c : cases) {
    StartSteadyVoice(&voices[0], &sample.sample, 1.0, 100, 0);
    voices[0].current_left = 100 * 256 + 255;
    std::vector<float> left = MixLeft(c.frames);
    for (int32_t i = 0; i + 1 < c.frames; ++i) EXPECT_EQ(left[i], steady) << c.frames;
    EXPECT_EQ(left[c.frames - 1], c.last) << c.frames;
    EXPECT_EQ(voices[0].current_left, 100 * 256 + 255);  // a steady segment writes no gain back
    EXPECT_EQ(voices[0].ramp_remaining, 0);
  }
}

TEST(PcmConversion, RoundsTiesToEvenAndClamps) {
  const float in[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 0.49999997f, 32767.4f, 32767.5f, 40000.0f,
                      -32768.4f, -32769.0f, -1e30f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()};
  const int16_t expected[] = {0, 2, 2, 0, -2, 0, 32767, 32767, 32767, -32768, -32768, -32768, 32767, 0};
  constexpr int32_t FRAMES = sizeof(in) / sizeof(in[0]) / 2;
  int16_t out[2 * FRAMES];
  ConvertToPcm16(out, in, FRAMES);
  for (int i = 0; i < 2 * FRAMES; ++i) EXPECT_EQ(out[i], expected[i]) << in[i];
}

TEST(PcmConversion, NothingToConvertLeavesTheOutput) {
  const float in[2] = {100.0f, 200.0f};
  int16_t out[2] = {7, 7};
  ConvertToPcm16(out, in, 0);
  ConvertToPcm16(out, in, -3);
  ConvertToPcm16(out, nullptr, 1);
  ConvertToPcm16(nullptr, in, 1);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 7);
}

}  // namespace
