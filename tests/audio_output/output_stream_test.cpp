// The output ring against the fake wave-out device: the pre-fill, the player
// thread's refills as the test moves the play position, the sync table behind
// the queries, restarts, stops and the device's 32-bit position wrap.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <vector>

#include "audio/offline_render.h"
#include "audio/output_settings.h"
#include "audio/output_stream.h"
#include "audio/playback_queries.h"
#include "audio/voice.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "tests/audio_mixer/test_samples.h"
#include "tests/audio_output/failing_memory.h"
#include "tests/support/fake_wave_out/fake_wave_out.h"

namespace {

constexpr int32_t BLOCK_FRAMES = 884;  // at 44100 Hz
constexpr int32_t BLOCK_COUNT = 100;
constexpr uint64_t RING_BYTES = 88400 * 4;

// The blocks filled, in order, as the tick handler saw them. Written on the
// mixing thread, read by the test once `fill_count` says an entry is there.
constexpr int FILL_LOG_SIZE = 1024;
int32_t fill_log[FILL_LOG_SIZE];
std::atomic<int> fill_count{0};

// One tick per block, at its first frame. Fill number f (counted in the
// Module's tick, which every start resets) leaves row f % 256 and order
// f / 100 behind, so each block's SyncEntry names the fill that wrote it.
Module* BlockTick(Module* module) {
  int f = module->tick++;
  module->row = f % 256;
  module->order = f / 100;
  module->samples_per_tick = block_frames;
  int n = fill_count.load(std::memory_order_relaxed);
  if (n < FILL_LOG_SIZE) fill_log[n] = write_block;
  fill_count.store(n + 1, std::memory_order_release);
  return module;
}

TestSample tone;

// A song-like tick: notes on two voices that swap banks, with ramps.
Module* ToneTick(Module* module) {
  int t = module->tick++;
  Voice* voice = &voices[t % 2 == 0 ? 0 : 32];
  Voice* other = &voices[t % 2 == 0 ? 32 : 0];
  StartSteadyVoice(voice, &tone.sample, 0.5 + 0.07 * (t % 9), 40 + (t * 37) % 200, 200 - (t * 11) % 150);
  voice->current_left = voice->current_right = 0;
  other->volume_left = other->volume_right = 0;
  return module;
}

void* OpenStub(const char*) { return nullptr; }
void CloseStub(void*) {}
int32_t ReadStub(void*, int32_t, void*) { return 0; }
void SeekStub(void*, int32_t, uint8_t) {}
int32_t TellStub(void*) { return 0; }

bool WaitFor(bool (*done)(), int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (done()) return true;
    Sleep(1);
  }
  return done();
}

int32_t expected_fills = 0;
bool FillsReached() { return fill_count.load(std::memory_order_acquire) >= expected_fills; }
int32_t expected_sync = 0;
bool SyncReached() { return sync_index.load(std::memory_order_acquire) == expected_sync; }

// Waits until the thread has polled the position a few more times, so any
// refill it was going to make has been made.
void LetThreadSettle() {
  uint32_t reads = FakeWaveOutPositionReads();
  for (int waited = 0; waited < 5000 && FakeWaveOutPositionReads() < reads + 3; ++waited) Sleep(1);
}

uint32_t BlockStartBytes(uint64_t block) { return static_cast<uint32_t>(block * BLOCK_FRAMES * 4); }

class OutputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_rate = 44100;
    FakeWaveOutReset();
    RegisterStreamCallbacks(OpenStub, CloseStub, ReadStub, SeekStub, TellStub);
    memset(&module, 0, sizeof(module));
    module.default_bpm = 122;
    module.default_speed = 4;
    module.initial_global_volume = 64;
    module.channel_count = 2;
    module.tick_handler = BlockTick;
    fill_count.store(0);
    std::vector<int16_t> pcm(200);
    for (int i = 0; i < 200; ++i) pcm[i] = static_cast<int16_t>((i * 977) % 30000 - 15000);
    MakeTestSample(&tone, pcm, LOOP_FORWARD, 50, 150);
  }
  void TearDown() override {
    StopPlayback(&module);
    RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // Moves the device on and waits until the thread names `heard` as heard
  // and has filled `fills` blocks in all.
  void PlayTo(uint32_t bytes, int32_t heard, int32_t fills) {
    FakeWaveOutSetPosition(bytes);
    expected_sync = heard;
    expected_fills = fills;
    ASSERT_TRUE(WaitFor(SyncReached)) << "heard block " << heard;
    ASSERT_TRUE(WaitFor(FillsReached)) << "fills " << fills;
    LetThreadSettle();
    ASSERT_EQ(fill_count.load(std::memory_order_acquire), fills) << "refilled more than was left behind";
  }

  std::vector<int32_t> Fills(int from, int to) { return std::vector<int32_t>(fill_log + from, fill_log + to); }

  Module module;
};

std::vector<int32_t> Blocks(int32_t first, int32_t count) {
  std::vector<int32_t> blocks;
  for (int32_t i = 0; i < count; ++i) blocks.push_back((first + i) % BLOCK_COUNT);
  return blocks;
}

TEST_F(OutputStreamTest, PreFillMixesEveryBlockOnceAndHandsTheRingToTheDevice) {
  ASSERT_TRUE(StartPlayback(&module));
  ASSERT_EQ(fill_count.load(), BLOCK_COUNT);
  EXPECT_EQ(Fills(0, BLOCK_COUNT), Blocks(0, BLOCK_COUNT));

  const FakeWaveOutLog& calls = FakeWaveOutCalls();
  ASSERT_GE(calls.call_count, 3);
  EXPECT_EQ(calls.calls[0], FAKE_WAVE_OPEN);
  EXPECT_EQ(calls.calls[1], FAKE_WAVE_PREPARE);
  EXPECT_EQ(calls.calls[2], FAKE_WAVE_WRITE);
  EXPECT_EQ(calls.open_device_id, WAVE_MAPPER);
  EXPECT_EQ(calls.open_flags, static_cast<DWORD>(CALLBACK_NULL));
  EXPECT_EQ(calls.format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(calls.format.nChannels, 2);
  EXPECT_EQ(calls.format.nSamplesPerSec, 44100u);
  EXPECT_EQ(calls.format.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(calls.format.nBlockAlign, 4);
  EXPECT_EQ(calls.format.wBitsPerSample, 16);
  EXPECT_EQ(calls.format.cbSize, 0);
  EXPECT_EQ(calls.written_header.dwBufferLength, RING_BYTES);
  EXPECT_EQ(calls.written_header.dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP),
            static_cast<DWORD>(WHDR_BEGINLOOP | WHDR_ENDLOOP));
  EXPECT_EQ(calls.written_header.dwLoops, 0xFFFFFFFFu);
  EXPECT_EQ(calls.written_header.dwBytesRecorded, 0u);

  // Right after the start the heard block is block 0.
  EXPECT_EQ(GetPlaybackOrder(&module), 0);
  EXPECT_EQ(GetPlaybackRow(&module), 0);
  EXPECT_EQ(GetPlaybackTime(&module), 20);
}

TEST_F(OutputStreamTest, RingHoldsExactlyTheOfflineRender) {
  module.tick_handler = ToneTick;
  ASSERT_TRUE(StartPlayback(&module));
  const int16_t* ring = FakeWaveOutCalls().written_data;
  ASSERT_NE(ring, nullptr);
  std::vector<int16_t> heard(ring, ring + RING_BYTES / 2);
  ASSERT_TRUE(StopPlayback(&module));

  OfflineRender render;
  ASSERT_TRUE(BeginOfflineRender(&render, &module));
  std::vector<int16_t> offline(RING_BYTES / 2);
  for (int b = 0; b < BLOCK_COUNT; ++b) RenderOfflineBlock(&render, offline.data() + 2 * BLOCK_FRAMES * b);
  EndOfflineRender(&render);
  EXPECT_TRUE(heard == offline);
  int nonzero = 0;
  for (int16_t value : heard) nonzero += value != 0 ? 1 : 0;
  EXPECT_GT(nonzero, static_cast<int>(heard.size()) / 2);
}

TEST_F(OutputStreamTest, ThreadRefillsExactlyTheBlocksLeftBehind) {
  ASSERT_TRUE(StartPlayback(&module));

  PlayTo(BlockStartBytes(3), 3, 103);
  EXPECT_EQ(Fills(100, 103), Blocks(0, 3));
  // Block 3 was mixed by fill 3 of the pre-fill: 4 blocks of 20 ms.
  EXPECT_EQ(GetPlaybackRow(&module), 3);
  EXPECT_EQ(GetPlaybackOrder(&module), 0);
  EXPECT_EQ(GetPlaybackTime(&module), 80);

  // Inside a block: that block is heard and stays as it is.
  PlayTo(BlockStartBytes(50) + 1600, 50, 150);
  EXPECT_EQ(Fills(103, 150), Blocks(3, 47));
  EXPECT_EQ(GetPlaybackRow(&module), 50);

  // Into the second loop of the ring: block 10 again, written by fill 110.
  PlayTo(static_cast<uint32_t>(RING_BYTES) + BlockStartBytes(10), 10, 210);
  EXPECT_EQ(Fills(150, 210), Blocks(50, 60));
  EXPECT_EQ(GetPlaybackRow(&module), 110);
  EXPECT_EQ(GetPlaybackOrder(&module), 1);
  EXPECT_EQ(GetPlaybackTime(&module), 111 * 20);
}

TEST_F(OutputStreamTest, HeardBlockStaysRightAcrossThe32BitPositionWrap) {
  ASSERT_TRUE(StartPlayback(&module));
  // Each step moves the device on by at most 2^31 bytes (more would be a
  // step back), and the thread reads every position; the block heard follows
  // the full byte count, not its low 32 bits.
  const uint64_t steps[] = {1ull << 31, (1ull << 32) - 1000, (1ull << 32) + 5000, (1ull << 32) + (1ull << 31),
                            (2ull << 32) - 1000, (2ull << 32) + 123456};
  for (uint64_t played : steps) {
    int32_t heard = static_cast<int32_t>((played / 4) % 88400 / BLOCK_FRAMES);
    FakeWaveOutSetPosition(static_cast<uint32_t>(played));
    LetThreadSettle();
    expected_sync = heard;
    EXPECT_TRUE(WaitFor(SyncReached)) << played << " should be heard in block " << heard;
  }
  EXPECT_EQ(sync_index.load(), 15);
}

// A device whose position steps back (its 32-bit count differs from the last
// by more than 2^31) holds the heard position where it was: nothing is
// refilled, and later steps forward count from the new device position.
TEST_F(OutputStreamTest, PositionThatStepsBackHoldsTheHeardBlock) {
  ASSERT_TRUE(StartPlayback(&module));
  PlayTo(BlockStartBytes(50) + 1600, 50, 150);
  for (uint32_t back : {BlockStartBytes(49) + 1600, BlockStartBytes(2), 0u}) {
    FakeWaveOutSetPosition(back);
    LetThreadSettle();
    EXPECT_EQ(fill_count.load(std::memory_order_acquire), 150) << "back to " << back;
    EXPECT_EQ(sync_index.load(), 50) << "back to " << back;
  }
  PlayTo(BlockStartBytes(5), 55, 155);
  EXPECT_EQ(Fills(150, 155), Blocks(50, 5));
  EXPECT_EQ(GetPlaybackRow(&module), 55);
}

// The music counts as heard once the device has played part of the ring,
// and again from a new start; with nothing playing there is nothing to wait
// for.
TEST_F(OutputStreamTest, MusicIsHeardOnceTheDeviceHasPlayedSomeOfIt) {
  EXPECT_TRUE(IsPlaybackHeard(&module));
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "started again");
    FakeWaveOutSetPosition(0);
    ASSERT_TRUE(StartPlayback(&module));
    LetThreadSettle();
    EXPECT_FALSE(IsPlaybackHeard(&module));
    FakeWaveOutSetPosition(4);
    for (int i = 0; i < 200 && !IsPlaybackHeard(&module); ++i) LetThreadSettle();
    EXPECT_TRUE(IsPlaybackHeard(&module));
  }
  ASSERT_TRUE(StopPlayback(&module));
  EXPECT_TRUE(IsPlaybackHeard(&module));
}

TEST_F(OutputStreamTest, StartingAgainRestartsTheSong) {
  ASSERT_TRUE(StartPlayback(&module));
  PlayTo(BlockStartBytes(50), 50, 150);
  PlayTo(static_cast<uint32_t>(RING_BYTES) + BlockStartBytes(10), 10, 210);
  ASSERT_EQ(GetPlaybackOrder(&module), 1);

  ASSERT_TRUE(StartPlayback(&module));
  ASSERT_EQ(fill_count.load(), 310);
  EXPECT_EQ(Fills(210, 310), Blocks(0, BLOCK_COUNT));
  EXPECT_EQ(GetPlaybackOrder(&module), 0);
  EXPECT_EQ(GetPlaybackRow(&module), 0);
  EXPECT_EQ(GetPlaybackTime(&module), 20);
  EXPECT_EQ(FakeWaveOutCallCount(FAKE_WAVE_OPEN), 2);
  EXPECT_EQ(FakeWaveOutCallCount(FAKE_WAVE_CLOSE), 1);
  EXPECT_EQ(FakeWaveOutCallCount(FAKE_WAVE_RESET), 1);
  EXPECT_EQ(FakeWaveOutCallCount(FAKE_WAVE_UNPREPARE), 1);
  EXPECT_TRUE(FakeWaveOutIsOpen());
}

TEST_F(OutputStreamTest, StopEndsTheThreadAndReleasesTheDevice) {
  ASSERT_TRUE(StartPlayback(&module));
  PlayTo(BlockStartBytes(20), 20, 120);
  ASSERT_TRUE(StopPlayback(&module));
  EXPECT_EQ(player_finished.load(), 1);
  EXPECT_EQ(mixing_busy.load(), 0);
  EXPECT_FALSE(FakeWaveOutIsOpen());
  const FakeWaveOutLog& calls = FakeWaveOutCalls();
  ASSERT_EQ(calls.call_count, 6);
  EXPECT_EQ(calls.calls[3], FAKE_WAVE_RESET);
  EXPECT_EQ(calls.calls[4], FAKE_WAVE_UNPREPARE);
  EXPECT_EQ(calls.calls[5], FAKE_WAVE_CLOSE);
  EXPECT_EQ(playing_module, nullptr);
  EXPECT_EQ(write_block, 0);
  EXPECT_EQ(sync_index.load(), 0);
  EXPECT_EQ(GetPlaybackRow(&module), 0);
  EXPECT_EQ(GetPlaybackTime(&module), 0);
}

TEST_F(OutputStreamTest, StoppingWhenNothingPlays) {
  EXPECT_FALSE(StopPlayback(nullptr));
  EXPECT_FALSE(StartPlayback(nullptr));
  EXPECT_TRUE(StopPlayback(&module));
  EXPECT_EQ(stop_requested.load(), 1);
  EXPECT_EQ(write_block, 0);
  EXPECT_EQ(sync_index.load(), 0);
  EXPECT_EQ(FakeWaveOutCalls().call_count, 0);
}

TEST_F(OutputStreamTest, QueriesAreZeroWithoutPlayback) {
  Module other = {};
  EXPECT_EQ(GetPlaybackOrder(&module), 0);  // before any start
  EXPECT_EQ(GetPlaybackRow(&module), 0);
  EXPECT_EQ(GetPlaybackTime(&module), 0);

  ASSERT_TRUE(StartPlayback(&module));
  PlayTo(BlockStartBytes(7), 7, 107);
  EXPECT_EQ(GetPlaybackTime(&other), 160);  // any module: there is one playback
  EXPECT_EQ(GetPlaybackTime(nullptr), 0);
  EXPECT_EQ(GetPlaybackRow(nullptr), 0);
  EXPECT_EQ(GetPlaybackOrder(nullptr), 0);
  StopPlayback(&module);
  EXPECT_EQ(GetPlaybackTime(&module), 0);
}

TEST_F(OutputStreamTest, FailedOpenLeavesTheSongAtItsStart) {
  FakeWaveOutSetOpenResult(MMSYSERR_BADDEVICEID);
  module.row = 9;
  module.order = 2;
  EXPECT_FALSE(StartPlayback(&module));
  EXPECT_EQ(fill_count.load(), 0);  // nothing mixed
  EXPECT_EQ(module.row, 0);
  EXPECT_EQ(module.order, 0);
  EXPECT_EQ(playing_module, &module);
  EXPECT_EQ(GetPlaybackOrder(&module), 0);
  EXPECT_EQ(GetPlaybackRow(&module), 0);
  EXPECT_EQ(GetPlaybackTime(&module), 0);
  EXPECT_EQ(FakeWaveOutCalls().call_count, 1);

  EXPECT_TRUE(StopPlayback(&module));
  EXPECT_EQ(playing_module, nullptr);
  EXPECT_EQ(FakeWaveOutCallCount(FAKE_WAVE_CLOSE), 0);
}

TEST_F(OutputStreamTest, BufferThatCannotBeHadEndsTheStartCleanly) {
  // The start allocates the sync table, the ring, then the mix buffer.
  struct Case {
    const char* name;
    int allocations_before;
    int device_calls;
  } cases[] = {
      {"sync table", 0, 0},  // before the device is opened
      {"ring", 1, 2},  // open, close
      {"mix buffer", 2, 5},  // open, prepare, reset, unprepare, close
  };
  for (const Case& c : cases) {
    FakeWaveOutReset();
    int live = LiveBlocks();
    FailAllocationAfter(c.allocations_before);
    EXPECT_FALSE(StartPlayback(&module)) << c.name;
    FailAllocationAfter(-1);
    EXPECT_EQ(LiveBlocks(), live) << c.name;
    EXPECT_EQ(fill_count.load(), 0) << c.name;
    EXPECT_EQ(playing_module, nullptr) << c.name;
    EXPECT_EQ(sync_entries, nullptr) << c.name;
    EXPECT_FALSE(FakeWaveOutIsOpen()) << c.name;
    EXPECT_EQ(FakeWaveOutCalls().call_count, c.device_calls) << c.name;
    EXPECT_EQ(player_finished.load(), 1) << c.name;
  }
  // And the next start works.
  EXPECT_TRUE(StartPlayback(&module));
  EXPECT_EQ(fill_count.load(), BLOCK_COUNT);
}

TEST_F(OutputStreamTest, RefusesToStartWithoutStreamCallbacks) {
  RegisterStreamCallbacks(OpenStub, CloseStub, ReadStub, SeekStub, nullptr);
  EXPECT_FALSE(StartPlayback(&module));
  EXPECT_EQ(FakeWaveOutCalls().call_count, 0);
  EXPECT_EQ(fill_count.load(), 0);
}

TEST_F(OutputStreamTest, FreeModuleStopsPlaybackFirst) {
  Module* song = static_cast<Module*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(Module)));
  ASSERT_NE(song, nullptr);
  *song = module;
  ASSERT_TRUE(StartPlayback(song));
  PlayTo(BlockStartBytes(30), 30, 130);
  ASSERT_TRUE(FreeModule(song));
  EXPECT_EQ(playing_module, nullptr);
  EXPECT_EQ(player_finished.load(), 1);
  EXPECT_FALSE(FakeWaveOutIsOpen());
  EXPECT_EQ(GetPlaybackRow(&module), 0);
  EXPECT_FALSE(FreeModule(nullptr));
}

}  // namespace
