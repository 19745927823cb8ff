// Hand-built voices at the edges of the segment, ramp and loop logic, mixed
// span after span by the reference and by each fast path into buffers that
// already hold sums (and the floats that adding zero would change): buffers
// and voice records must stay the same bits throughout.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <limits>
#include <vector>

#include "audio/mixer.h"
#include "audio/mixer_fast.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "tests/audio_fast_mixer/mixer_paths.h"

namespace {

constexpr int SAMPLE_FRAMES = 2048;

struct OwnedSample {
  std::vector<int16_t> frames;
  Sample sample;
};

// A sample as the loader leaves it: a guard frame after the loop end and
// zero padding after the data.
void MakeSample(OwnedSample* out, uint8_t loop_kind, int32_t loop_start, int32_t loop_length, int32_t length) {
  out->frames.assign(static_cast<size_t>(length) + 8, 0);
  for (int32_t i = 0; i < length; ++i) {
    // Full-scale swings, so that y and its products use every bit.
    out->frames[i] = static_cast<int16_t>(32767.0 * sin(i * 0.731) * cos(i * 0.0173));
  }
  out->frames[length - 1] = -32768;
  memset(&out->sample, 0, sizeof(out->sample));
  out->sample.data = out->frames.data();
  out->sample.length = static_cast<uint32_t>(length);
  out->sample.bits = 16;
  out->sample.loop_kind = loop_kind;
  out->sample.loop_start = loop_kind == LOOP_NONE ? 0 : loop_start;
  out->sample.loop_length = loop_kind == LOOP_NONE ? length : loop_length;
  if (loop_kind != LOOP_NONE) {
    const int32_t end = loop_start + loop_length;
    out->frames[end] = loop_kind == LOOP_FORWARD ? out->frames[loop_start] : out->frames[end - 1];
  }
}

struct VoiceCase {
  const char* name;
  uint8_t loop_kind;
  int32_t loop_start, loop_length;
  double step;
  double position;
  int32_t direction;
  int32_t volume_left, volume_right;  // targets
  int32_t current_left, current_right;  // gain × 256 now
  int32_t ramp_remaining;  // with targets equal to the volumes: a ramp under way
  bool silent_sample;
};

const VoiceCase CASES[] = {
    {"steady forward loop", LOOP_FORWARD, 100, 1500, 0.731, 10.5, 1, 200, 90, 200 * 256, 90 * 256, 0, false},
    {"new note ramps up", LOOP_FORWARD, 100, 1500, 1.37, 0.0, 1, 255, 17, 0, 0, 0, false},
    {"ramp under way", LOOP_PINGPONG, 64, 700, 0.51, 300.25, 1, 40, 250, 120 * 256 + 77, 9 * 256 + 200, 51, false},
    {"odd tail at running gains", LOOP_FORWARD, 0, 900, 0.9, 3.0, 1, 100, 100, 100 * 256 + 255, 100 * 256 + 1, 0,
     false},
    {"fading out to silence", LOOP_FORWARD, 10, 600, 2.2, 40.0, 1, 0, 0, 77 * 256, 200 * 256, 0, false},
    {"silent, playing on", LOOP_PINGPONG, 10, 33, 0.77, 20.0, 2, 0, 0, 0, 0, 0, false},
    {"silent sides, gain left in current", LOOP_FORWARD, 10, 600, 1.1, 40.0, 1, 0, 0, 200, 3, 0, false},
    {"step past a short forward loop", LOOP_FORWARD, 500, 3, 7.31, 498.0, 1, 180, 60, 180 * 256, 60 * 256, 0, false},
    {"step past a short ping-pong loop", LOOP_PINGPONG, 500, 2, 5.13, 500.0, 1, 180, 60, 0, 60 * 256, 0, false},
    {"ping-pong backward", LOOP_PINGPONG, 200, 1000, 3.99, 1100.75, 2, 61, 255, 61 * 256, 255 * 256, 0, false},
    {"one-shot ends mid-span", LOOP_NONE, 0, 0, 1.618, 1900.0, 1, 255, 255, 0, 0, 0, false},
    {"beyond the loop end", LOOP_FORWARD, 10, 100, 0.35, 900.0, 1, 33, 44, 33 * 256, 44 * 256, 0, false},
    {"zero step", LOOP_FORWARD, 0, 1000, 0.0, 5.5, 1, 128, 128, 128 * 256, 128 * 256, 0, false},
    {"step below 2^-24", LOOP_FORWARD, 0, 1000, 1e-8, 5.5, 1, 128, 0, 0, 0, 0, false},
    {"silent_sample note", LOOP_NONE, 0, 0, 1.0, 0.0, 1, 255, 255, 0, 0, 0, true},
    // Closer to the boundary than the 24-bit frame count tells, with the loop
    // at frame 0: the wrap must not go round, nor the reflection before the data.
    {"a hair short of a forward loop end", LOOP_FORWARD, 0, 900, 1.0, 900.0 - 255.0 / 4294967296.0, 1, 150, 70,
     150 * 256, 70 * 256, 0, false},
    {"a hair above a ping-pong start", LOOP_PINGPONG, 0, 700, 5.13, 68.0 / 4294967296.0, 2, 90, 200, 90 * 256,
     200 * 256, 0, false},
};

// Earlier voices' sums, plus the floats that adding 0 × y changes: -0, NaNs.
std::vector<float> Prefilled(int32_t frames, bool with_odd_floats) {
  std::vector<float> span(2 * static_cast<size_t>(frames));
  for (size_t i = 0; i < span.size(); ++i) span[i] = static_cast<float>(((i * 7919) % 2001) - 1000.0) * 3.3f;
  if (with_odd_floats && span.size() > 8) {
    uint32_t signalling_nan = 0x7f800001u;
    span[1] = -0.0f;
    span[4] = std::numeric_limits<float>::quiet_NaN();
    memcpy(&span[7], &signalling_nan, sizeof(float));
    span[span.size() - 1] = -0.0f;
    span[2] = std::numeric_limits<float>::denorm_min();
  }
  return span;
}

void StartCase(const VoiceCase& c, Sample* sample) {
  memset(voices, 0, sizeof(voices));
  for (int i = 0; i < VOICE_COUNT; ++i) voices[i].index = i;
  Voice* v = &voices[0];
  v->sample = c.silent_sample ? &silent_sample : sample;
  uint64_t step = static_cast<uint64_t>(c.step * 4294967296.0);
  v->step_int = static_cast<uint32_t>(step >> 32);
  v->step_frac = static_cast<uint32_t>(step) | 1u;  // an odd step: the cleared bit matters
  uint64_t position = static_cast<uint64_t>(c.position * 4294967296.0);
  v->pos_int = static_cast<uint32_t>(position >> 32);
  // A note-on leaves silent_sample at 0:0, where its boundary lies.
  v->pos_frac = static_cast<uint32_t>(position) | (c.silent_sample ? 0u : 1u);
  v->direction = c.direction;
  v->volume_left = c.volume_left;
  v->volume_right = c.volume_right;
  v->current_left = c.current_left;
  v->current_right = c.current_right;
  v->ramp_target_left = c.volume_left;
  v->ramp_target_right = c.volume_right;
  v->ramp_remaining = c.ramp_remaining;
  if (c.ramp_remaining != 0) {
    v->ramp_delta_left = static_cast<float>((c.volume_left - (c.current_left >> 8)) * GAIN_SCALE * ramp_step);
    v->ramp_delta_right = static_cast<float>((c.volume_right - (c.current_right >> 8)) * GAIN_SCALE * ramp_step);
  }
}

// Spans of these lengths, one after another: single frames, odd and even
// counts around the four-frame groups and the ramp length, ticks and blocks.
const int32_t SPANS[] = {1, 2, 3, 4, 5, 7, 8, 9, 127, 128, 129, 300, 903, 884, 6, 11};

struct Trace {
  std::vector<uint8_t> bytes;  // every span's floats and the voice after it
};

Trace MixSpans(const VoiceCase& c, Sample* sample, MixerPath path, bool with_odd_floats) {
  EXPECT_TRUE(SelectMixerPath(path));
  StartCase(c, sample);
  Trace trace;
  for (int32_t frames : SPANS) {
    std::vector<float> span = Prefilled(frames, with_odd_floats);
    MixVoices(span.data(), frames);
    const uint8_t* floats = reinterpret_cast<const uint8_t*>(span.data());
    trace.bytes.insert(trace.bytes.end(), floats, floats + span.size() * sizeof(float));
    const uint8_t* voice = reinterpret_cast<const uint8_t*>(&voices[0]);
    trace.bytes.insert(trace.bytes.end(), voice, voice + sizeof(Voice));
  }
  return trace;
}

class FastMixerVoices : public ::testing::Test {
 protected:
  void SetUp() override {
    output_rate = 44100;
    ComputeOutputDerivedValues();
  }
  void TearDown() override {
    SelectMixerPath(BestMixerPath());
    memset(voices, 0, sizeof(voices));
  }
};

TEST_F(FastMixerVoices, EveryCaseMatchesTheReferenceSpanBySpan) {
  for (const VoiceCase& c : CASES) {
    OwnedSample sample;
    MakeSample(&sample, c.loop_kind, c.loop_start, c.loop_length, SAMPLE_FRAMES);
    for (bool odd_floats : {false, true}) {
      const Trace reference = MixSpans(c, &sample.sample, MIXER_PATH_REFERENCE, odd_floats);
      for (MixerPath path : FastPathsHere()) {
        const Trace fast = MixSpans(c, &sample.sample, path, odd_floats);
        EXPECT_TRUE(reference.bytes == fast.bytes)
            << c.name << ", " << MixerPathName(path) << (odd_floats ? ", span with -0 and NaNs" : "");
      }
    }
  }
}

TEST_F(FastMixerVoices, OtherOutputRatesMatchTheReference) {
  // Other rates change the ramp length and step, and with them where the
  // ramp ends against the four-frame groups.
  for (int32_t rate : {22050, 48000}) {
    output_rate = rate;
    ComputeOutputDerivedValues();
    for (const VoiceCase& c : CASES) {
      OwnedSample sample;
      MakeSample(&sample, c.loop_kind, c.loop_start, c.loop_length, SAMPLE_FRAMES);
      const Trace reference = MixSpans(c, &sample.sample, MIXER_PATH_REFERENCE, false);
      for (MixerPath path : FastPathsHere()) {
        EXPECT_TRUE(reference.bytes == MixSpans(c, &sample.sample, path, false).bytes)
            << c.name << " at " << rate << " Hz, " << MixerPathName(path);
      }
    }
  }
}

TEST_F(FastMixerVoices, PathsThisMachineLacksAreRefused) {
  EXPECT_TRUE(SelectMixerPath(MIXER_PATH_PORTABLE));
  EXPECT_EQ(ActiveMixerPath(), MIXER_PATH_PORTABLE);
  EXPECT_FALSE(SelectMixerPath(static_cast<MixerPath>(7)));
  EXPECT_EQ(ActiveMixerPath(), MIXER_PATH_PORTABLE);
  for (MixerPath path : {MIXER_PATH_SSE2, MIXER_PATH_AVX2}) {
    EXPECT_EQ(SelectMixerPath(path), MixerPathHere(path)) << MixerPathName(path);
  }
  // The best path is one of them, and AVX2 wherever it runs.
  EXPECT_TRUE(MixerPathHere(BestMixerPath()));
  if (MixerPathHere(MIXER_PATH_AVX2)) {
    EXPECT_EQ(BestMixerPath(), MIXER_PATH_AVX2);
  }
}

}  // namespace
