// The mixing loop with a tick handler written for the tests: tempo and
// derived values, the playback reset, tick placement across blocks, the
// elapsed time per span, and the offline renderer built on the loop.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "audio/mix_loop.h"
#include "audio/offline_render.h"
#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "tests/audio_mixer/test_samples.h"

namespace {

// What the test tick handler saw.
struct TickLog {
  int calls;
  int32_t elapsed_ms_at_first_call;
  int32_t samples_per_tick;  // written into the Module at every tick, if non-zero
};
// Shared by the handlers and the test bodies, since a tick handler receives only the Module; SetUp
// clears it so that counts start at 0 in each test.
TickLog tick_log;

// One frame of full scale at frame 0, for marking ticks in the output.
TestSample click;

Module* CountingTick(Module* module) {
  // Reads the elapsed time before counting, so the value kept is that of the first tick alone.
  if (tick_log.calls == 0) tick_log.elapsed_ms_at_first_call = module->elapsed_ms;
  tick_log.calls += 1;
  if (tick_log.samples_per_tick != 0) module->samples_per_tick = tick_log.samples_per_tick;
  return module;
}

// Starts a one-frame note on voice 0 at every tick, at full gain and no ramp.
Module* ClickingTick(Module* module) {
  CountingTick(module);
  // A one-frame sample at step 1.0 sounds for a single frame, so the first non-zero output frame
  // after a tick is the tick's own position.
  StartSteadyVoice(&voices[0], &click.sample, 1.0, 255, 255);
  return module;
}

// Builds a zeroed Module with just the fields these tests need and no song data. Voices, channels
// and the output rate are globals, so TearDown puts them back for whichever test runs next.
class MixLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_rate = 44100;
    memset(&module, 0, sizeof(module));
    module.default_bpm = 122;
    module.default_speed = 4;
    module.initial_global_volume = 64;
    module.channel_count = 8;
    module.tick_handler = CountingTick;
    tick_log = {};
    MakeTestSample(&click, {30000}, LOOP_NONE);
  }
  void TearDown() override {
    output_rate = 44100;
    ComputeOutputDerivedValues();
    memset(voices, 0, sizeof(voices));
    memset(channels, 0, sizeof(channels));
  }

  Module module;
};

// ResetPlayback must derive everything from output_rate again, as nothing else is called after the
// rate changes. Frames per tick are rate × 2.5 / bpm, truncated: 44100 × 2.5 / 122 = 903.7 gives
// 903, and at 125 bpm exactly 882.
TEST_F(MixLoopTest, DerivedValuesAndTempoFollowTheOutputRate) {
  struct Case {
    int32_t rate;
    int32_t block, ring, blocks, ramp;
    int32_t ticks_at_122, ticks_at_125;
  } cases[] = {
      {44100, 884, 88400, 100, 128, 903, 882},
      {48000, 960, 96000, 100, 139, 983, 960},
      {22050, 444, 44400, 100, 64, 451, 441},
  };
  for (const Case& c : cases) {
    output_rate = c.rate;
    ResetPlayback(&module);
    EXPECT_EQ(block_frames, c.block) << c.rate;
    EXPECT_EQ(ring_frames, c.ring) << c.rate;
    EXPECT_EQ(RingBlockCount(), c.blocks) << c.rate;
    EXPECT_EQ(ramp_length, c.ramp) << c.rate;
    EXPECT_EQ(ramp_step, 1.0f / static_cast<float>(c.ramp)) << c.rate;
    EXPECT_EQ(module.samples_per_tick, c.ticks_at_122) << c.rate;
    EXPECT_EQ(module.bpm, 122);
    SetTempo(&module, 125);
    EXPECT_EQ(module.samples_per_tick, c.ticks_at_125) << c.rate;
    EXPECT_EQ(module.bpm, 125);
  }
}

TEST_F(MixLoopTest, TempoRoundsOnlyTheBeatRateToAFloat) {
  // Where single precision after f, or the exact output_rate × 2.5 / bpm,
  // would give another frame count.
  struct Case {
    // At 49 bpm the beat rate is 49 × 0.4 = 19.6, whose nearest float lies slightly above it. The
    // quotient 44100 / 19.6 therefore falls just under 2250 and truncates to 2249. At 35 bpm the
    // rate is 14, which a float holds exactly, so 3150 survives.
    int32_t bpm, frames;
  } cases[] = {{32, 3445}, {35, 3150}, {49, 2249}, {98, 1124}, {225, 490}, {255, 432}};
  ResetPlayback(&module);
  for (const Case& c : cases) {
    SetTempo(&module, c.bpm);
    EXPECT_EQ(module.samples_per_tick, c.frames) << c.bpm;
  }
}

TEST_F(MixLoopTest, ResetClearsThePlaybackStateAndBindsChannelsToVoices) {
  // A non-zero pattern in every byte makes any field the reset forgets show up in the comparisons
  // below.
  memset(voices, 0x5a, sizeof(voices));
  memset(channels, 0x5a, sizeof(channels));
  module.row = 7;
  module.order = 3;
  module.tick = 2;
  module.extra_ticks = 1;
  module.elapsed_ms = 999;
  module.tick_samples_left = 17;
  module.next_row = module.next_order = 5;
  ResetPlayback(&module);

  // Every voice is checked, not just the eight bound to channels. A reset voice is zero except for
  // its own index and a whole step of 1.
  for (int i = 0; i < VOICE_COUNT; ++i) {
    Voice expected = {};
    expected.index = i;
    expected.step_int = 1;
    ASSERT_EQ(memcmp(&expected, &voices[i], sizeof(Voice)), 0) << i;
  }
  EXPECT_EQ(module.global_volume, 64);
  EXPECT_EQ(module.speed, 4);
  EXPECT_EQ(module.row, 0);
  EXPECT_EQ(module.order, 0);
  EXPECT_EQ(module.tick, 0);
  EXPECT_EQ(module.extra_ticks, 0);
  EXPECT_EQ(module.elapsed_ms, 0);
  EXPECT_EQ(module.tick_samples_left, 0);
  EXPECT_EQ(module.next_row, -1);
  EXPECT_EQ(module.next_order, -1);
  EXPECT_EQ(module.samples_per_tick, 903);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(channels[i].voice, &voices[i]);
    EXPECT_EQ(channels[i].volume, 0);
    EXPECT_EQ(channels[i].update_flags, 0);
  }
  // Tracks beyond the song's channel count are not touched.
  EXPECT_EQ(channels[8].volume, 0x5a5a5a5a);
}

TEST_F(MixLoopTest, ResetBindsNoMoreThanTheChannelTable) {
  // More channels than the table has entries: the binding loop must stop at MAX_CHANNELS, not at
  // the song's count.
  module.channel_count = 40;
  ResetPlayback(&module);
  for (int i = 0; i < MAX_CHANNELS; ++i) EXPECT_EQ(channels[i].voice, &voices[i]);
  EXPECT_EQ(voices[MAX_CHANNELS].index, MAX_CHANNELS);  // the memory after the table is intact
}

TEST_F(MixLoopTest, ElapsedTimeIsTruncatedPerSpan) {
  ResetPlayback(&module);
  std::vector<float> block(2 * static_cast<size_t>(block_frames));

  // Block 0: the first tick comes before any frame, then one span of 884.
  MixModuleFrames(&module, block.data(), block_frames);
  EXPECT_EQ(tick_log.calls, 1);
  EXPECT_EQ(tick_log.elapsed_ms_at_first_call, 0);
  // 884 frames at 44100 Hz last 20.05 ms, of which 20 are counted.
  EXPECT_EQ(module.elapsed_ms, 20);
  // The reset leaves no samples pending, so the tick fires at once and loads 903; the 19 left over
  // carry into the next block.
  EXPECT_EQ(module.tick_samples_left, 903 - 884);

  // A block cut into 500 + 384 frames adds 11 + 8 ms, not 20.
  module.tick_samples_left = 500;
  module.elapsed_ms = 0;
  MixModuleFrames(&module, block.data(), block_frames);
  EXPECT_EQ(module.elapsed_ms, 19);
  EXPECT_EQ(tick_log.calls, 2);
  EXPECT_EQ(module.tick_samples_left, 903 - 384);
}

TEST_F(MixLoopTest, TicksFallEverySamplesPerTickAcrossBlocks) {
  module.tick_handler = ClickingTick;
  ResetPlayback(&module);
  const int32_t blocks = 12;
  std::vector<float> out;
  std::vector<float> block(2 * static_cast<size_t>(block_frames));
  for (int b = 0; b < blocks; ++b) {
    // Mixing adds to what the block already holds, so a click from the previous block would
    // otherwise be counted again.
    std::fill(block.begin(), block.end(), 0.0f);
    MixModuleFrames(&module, block.data(), block_frames);
    out.insert(out.end(), block.begin(), block.end());
  }
  std::vector<int32_t> clicks;
  for (size_t frame = 0; frame < out.size() / 2; ++frame) {
    if (out[2 * frame] != 0.0f) clicks.push_back(static_cast<int32_t>(frame));
  }
  ASSERT_EQ(static_cast<int>(clicks.size()), tick_log.calls);
  // 12 × 884 = 10608 frames hold 11 whole ticks of 903, and the tick at frame 0 makes 12.
  ASSERT_EQ(tick_log.calls, blocks * 884 / 903 + 1);
  for (size_t i = 0; i < clicks.size(); ++i) EXPECT_EQ(clicks[i], static_cast<int32_t>(i) * 903);
}

// With a tempo of 0 the tick length is 0 and cannot divide the block. Each call must still run one
// tick and mix the whole block, adding 20 ms, rather than loop without progress.
TEST_F(MixLoopTest, SongWithoutTickLengthStillAdvances) {
  module.default_bpm = 0;
  ResetPlayback(&module);
  std::vector<float> block(2 * static_cast<size_t>(block_frames));
  MixModuleFrames(&module, block.data(), block_frames);
  MixModuleFrames(&module, block.data(), block_frames);
  EXPECT_EQ(module.samples_per_tick, 0);
  EXPECT_EQ(tick_log.calls, 2);
  EXPECT_EQ(module.elapsed_ms, 40);
}

TEST_F(MixLoopTest, OfflineRenderGivesTheSameBytesInAnyChunking) {
  // A looping tone, restarted on voice 0 at every tick with a ramp.
  static TestSample tone;
  std::vector<int16_t> pcm(100);
  for (int i = 0; i < 100; ++i) pcm[i] = static_cast<int16_t>((i * 731) % 20000 - 10000);
  MakeTestSample(&tone, pcm, LOOP_PINGPONG, 20, 70);
  module.tick_handler = [](Module* m) -> Module* {
    // Even ticks use voice 0 and odd ticks voice 32, so a starting note and a fading one overlap.
    Voice* voice = &voices[m->tick % 2 == 0 ? 0 : 32];
    StartSteadyVoice(voice, &tone.sample, 0.37 + 0.11 * (m->tick % 5), 90 + m->tick % 100, 160);
    // Clears the gains that the steady start set, so the note ramps up from silence.
    voice->current_left = voice->current_right = 0;
    voices[m->tick % 2 == 0 ? 32 : 0].volume_left = 0;  // the other fades out
    voices[m->tick % 2 == 0 ? 32 : 0].volume_right = 0;
    m->tick += 1;
    return m;
  };

  OfflineRender render;
  ASSERT_TRUE(BeginOfflineRender(&render, &module));
  ASSERT_EQ(render.block_frames, 884);
  std::vector<int16_t> by_block(2 * 884 * 5);
  for (int b = 0; b < 5; ++b) EXPECT_EQ(RenderOfflineBlock(&render, by_block.data() + 2 * 884 * b), 884);
  EXPECT_EQ(render.blocks_rendered, 5);
  EndOfflineRender(&render);

  // Voices are global, so the second render begins only after the first has ended, and it must
  // start from the same state to give equal bytes.
  ASSERT_TRUE(BeginOfflineRender(&render, &module));
  std::vector<int16_t> by_chunks(by_block.size());
  int32_t done = 0;
  // The chunks add up to 4420 = 5 × 884. The first two meet exactly at a block edge, 885 runs one
  // frame past the next, and the later ones start and stop inside blocks, so leftover frames must
  // be kept between calls.
  for (int32_t chunk : {1, 883, 885, 1000, 100, 1551}) {
    EXPECT_EQ(RenderOfflineFrames(&render, by_chunks.data() + 2 * done, chunk), chunk);
    done += chunk;
  }
  ASSERT_EQ(done, 884 * 5);
  EndOfflineRender(&render);
  EXPECT_EQ(render.module, nullptr);
  EXPECT_EQ(by_chunks, by_block);

  // Two silent renders would also compare equal, so some sound is required.
  bool audible = false;
  for (int16_t value : by_block) audible = audible || value != 0;
  EXPECT_TRUE(audible);
}

TEST_F(MixLoopTest, OfflineRenderRefusesNothingToRender) {
  // Left uninitialised on purpose of the checks below: a refused Begin must still leave a state in
  // which rendering returns 0, writes nothing and End can be called.
  OfflineRender render;
  EXPECT_FALSE(BeginOfflineRender(&render, nullptr));
  int16_t out[2] = {5, 5};
  EXPECT_EQ(RenderOfflineBlock(&render, out), 0);
  EXPECT_EQ(RenderOfflineFrames(&render, out, 1), 0);
  EXPECT_EQ(out[0], 5);
  EndOfflineRender(&render);
}

}  // namespace
