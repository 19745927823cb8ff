// A voice closer to its loop end than the mixer's 24-bit frame count can
// tell once made the frame count 0; the forward wrap then subtracted a loop
// length from a position short of the end, and with the loop at frame 0 it
// went round 2^32 times without moving (found by the loader's fuzz target).
// Each case mixes a few blocks and checks that the voice plays on inside its
// loop.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "audio/mixer_reference.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "tests/audio_mixer/test_samples.h"

namespace {

struct BoundaryCase {
  const char* name;
  uint8_t loop_kind;
  int32_t length, loop_start, loop_length;
  uint32_t short_of_end;  // in 2^-32 frames; for a backward voice, past the start
  uint64_t step;  // 32.32 frames per output frame
  uint8_t direction;
};

constexpr uint64_t ONE = 1ull << 32;

const BoundaryCase CASES[] = {
    {"one-frame loop at 0, fast step", LOOP_FORWARD, 1, 0, 1, 139, 14 * ONE + 3907543715u, DIRECTION_FORWARD},
    {"one-frame loop at 0, slow step", LOOP_FORWARD, 1, 0, 1, 1, ONE / 3, DIRECTION_FORWARD},
    {"loop at 0, 255 short", LOOP_FORWARD, 8, 0, 8, 255, ONE, DIRECTION_FORWARD},
    {"loop at 0, 511 short", LOOP_FORWARD, 8, 0, 8, 511, 256, DIRECTION_FORWARD},
    {"loop inside the sample", LOOP_FORWARD, 16, 5, 3, 100, 7 * ONE + 12345, DIRECTION_FORWARD},
    {"ping-pong at 0", LOOP_PINGPONG, 4, 0, 4, 200, 9 * ONE + 1, DIRECTION_FORWARD},
    {"one-frame ping-pong", LOOP_PINGPONG, 1, 0, 1, 139, 14 * ONE + 3907543715u, DIRECTION_FORWARD},
    // Backward a hair above frame 0 with a step of 102 frames: the
    // reflection lands a hair below frame 0.
    {"ping-pong back to 0, huge step", LOOP_PINGPONG, 13, 0, 13, 68, 102 * ONE + 152709948, DIRECTION_BACKWARD},
};

TEST(MixerBoundaries, VoiceJustShortOfItsLoopEndPlaysOn) {
  output_rate = 44100;
  ComputeOutputDerivedValues();
  for (const BoundaryCase& c : CASES) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> pcm(static_cast<size_t>(c.length));
    for (int32_t k = 0; k < c.length; ++k) pcm[static_cast<size_t>(k)] = static_cast<int16_t>(1000 * (k + 1));
    TestSample sample;
    MakeTestSample(&sample, pcm, c.loop_kind, c.loop_start, c.loop_length);
    Voice voice = {};
    voice.sample = &sample.sample;
    voice.volume_left = voice.volume_right = 64;
    voice.direction = c.direction;
    const uint64_t position = c.direction == DIRECTION_FORWARD
                                  ? (static_cast<uint64_t>(c.loop_start + c.loop_length) << 32) - c.short_of_end
                                  : (static_cast<uint64_t>(c.loop_start) << 32) + c.short_of_end;
    voice.pos_int = static_cast<uint32_t>(position >> 32);
    voice.pos_frac = static_cast<uint32_t>(position);
    voice.step_int = static_cast<uint32_t>(c.step >> 32);
    voice.step_frac = static_cast<uint32_t>(c.step);

    std::vector<float> span(2 * 884 * 4, 0.0f);
    for (int block = 0; block < 4; ++block) MixVoiceReference(&voice, span.data() + 2 * 884 * block, 884);
    ASSERT_EQ(voice.sample, &sample.sample) << "a looping voice went idle";
    EXPECT_GE(static_cast<int32_t>(voice.pos_int), c.loop_start);
    EXPECT_LE(static_cast<int32_t>(voice.pos_int), c.loop_start + c.loop_length);
    for (float value : span) ASSERT_TRUE(isfinite(value));
  }
}

}  // namespace
