// Eight and a half hours of device time of the intro's song. The device's
// byte position wraps at 2^32 bytes (about 6.76 hours); the ring and its
// sync table must keep naming the heard block and its order, row and time.
//
// Method: the fake device's position is moved in steps the test plans. In
// stretches of continuous play every block is mixed, as on a real device;
// between them the position jumps by whole rings plus a few blocks. The
// thread cannot see the skipped rings (the ring looks the same after each),
// so it refills only the few blocks left behind: each jump costs a few
// blocks of mixing, and hours of device time pass in seconds. The test
// keeps its own count of fills: fill n writes ring block n mod 100, so the
// block heard after a step was last written by the fill one ring before the
// count, and its entry must be that fill's state in an offline render of
// the same song (the ring's own mixing routine, away from any device).
#include <gtest/gtest.h>

#include <stdio.h>

#include <vector>

#include "audio/offline_render.h"
#include "audio/output_settings.h"
#include "audio/output_stream.h"
#include "audio/playback_queries.h"
#include "replayer/module.h"
#include "tests/support/fake_wave_out/fake_wave_out.h"
#include "tests/support/song_bytes/song_bytes.h"

namespace {

constexpr int32_t BLOCK_COUNT = 100;
constexpr uint64_t BLOCK_BYTES = 884 * 4;
constexpr uint64_t RING_BYTES = BLOCK_COUNT * BLOCK_BYTES;
constexpr uint64_t WRAP_BYTES = 1ull << 32;
constexpr uint64_t BYTES_PER_HOUR = 44100ull * 4 * 3600;

// Positions of the device, in bytes played since the start.
std::vector<uint64_t> PlanPositions() {
  std::vector<uint64_t> plan;
  uint64_t at = 0;
  auto play = [&](uint64_t bytes) {
    at += bytes;
    plan.push_back(at);
  };
  // Three minutes in half rings: every block mixed, the song loops.
  for (int i = 0; i < 180; ++i) play(RING_BYTES / 2 + (i % 3) * BLOCK_BYTES);
  // Up to just before the wrap in jumps of 1000 rings and a few blocks, one
  // of them exactly whole rings (nothing to refill).
  for (int i = 0; at + 1001 * RING_BYTES < WRAP_BYTES - 30 * BLOCK_BYTES; ++i) {
    play(1000 * RING_BYTES + (i == 3 ? 0 : (7 + 13 * i) % 90) * BLOCK_BYTES);
  }
  // Across the wrap a block, then a few bytes, at a time.
  play(WRAP_BYTES - 30 * BLOCK_BYTES - 1000 - at);
  while (at < WRAP_BYTES + 30 * BLOCK_BYTES) play(at < WRAP_BYTES - 2 * BLOCK_BYTES || at > WRAP_BYTES + 2 * BLOCK_BYTES ? BLOCK_BYTES : 700);
  // On past eight hours, then another minute of continuous play.
  for (int i = 0; at < 8 * BYTES_PER_HOUR + BYTES_PER_HOUR / 2; ++i) play(997 * RING_BYTES + (11 + 17 * i) % 97 * BLOCK_BYTES + 36);
  for (int i = 0; i < 60; ++i) play(RING_BYTES / 2);
  return plan;
}

int32_t HeardBlock(uint64_t played_bytes) {
  return static_cast<int32_t>((played_bytes / 4) % (RING_BYTES / 4) / (BLOCK_BYTES / 4));
}

// The state after each block as the offline render leaves it.
std::vector<SyncEntry> RenderEntries(Module* module, int64_t fills) {
  std::vector<SyncEntry> entries;
  OfflineRender render;
  EXPECT_TRUE(BeginOfflineRender(&render, module));
  std::vector<int16_t> pcm(static_cast<size_t>(render.block_frames) * 2);
  for (int64_t n = 0; n < fills; ++n) {
    RenderOfflineBlock(&render, pcm.data());
    entries.push_back({static_cast<uint8_t>(module->order), static_cast<uint8_t>(module->row), module->elapsed_ms});
  }
  EndOfflineRender(&render);
  return entries;
}

// Sets the position and waits until the thread has read it and named its
// block as heard.
bool PlayTo(uint64_t played_bytes) {
  FakeWaveOutSetPosition(static_cast<uint32_t>(played_bytes));
  const uint32_t reads = FakeWaveOutPositionReads();
  const int32_t heard = HeardBlock(played_bytes);
  for (int waited = 0; waited < 20000; ++waited) {
    if (FakeWaveOutPositionReads() > reads && sync_index.load(std::memory_order_acquire) == heard) return true;
    Sleep(1);
  }
  return false;
}

TEST(LongPlay, HeardPositionStaysRightPastThe32BitWrapAndEightHours) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadSongFile(SNOWFIELD_SONG_XM, &bytes)) << SNOWFIELD_SONG_XM;
  output_rate = 44100;
  FakeWaveOutReset();
  Module* module = LoadSongBytes(bytes);
  ASSERT_NE(module, nullptr);

  const std::vector<uint64_t> plan = PlanPositions();
  ASSERT_GT(plan.back(), 8 * BYTES_PER_HOUR);
  int64_t total_fills = BLOCK_COUNT;
  for (size_t i = 0; i < plan.size(); ++i) {
    const int32_t from = i == 0 ? 0 : HeardBlock(plan[i - 1]);
    total_fills += (HeardBlock(plan[i]) - from + BLOCK_COUNT) % BLOCK_COUNT;
  }
  const std::vector<SyncEntry> expected = RenderEntries(module, total_fills);

  // Time counts whole milliseconds per span: a block adds 19 or 20, and the
  // count falls behind the frames mixed, never ahead of them.
  for (size_t n = 1; n < expected.size(); ++n) {
    const int32_t added = expected[n].elapsed_ms - expected[n - 1].elapsed_ms;
    ASSERT_TRUE(added == 19 || added == 20) << "block " << n << " added " << added << " ms";
  }
  const double mixed_ms = static_cast<double>(total_fills) * 884 * 1000 / 44100;
  ASSERT_LE(expected.back().elapsed_ms, mixed_ms);

  ASSERT_TRUE(StartPlayback(module));
  int64_t fills = BLOCK_COUNT;
  int32_t heard = 0;
  bool wrapped = false;
  for (uint64_t played : plan) {
    ASSERT_TRUE(PlayTo(played)) << "position " << played << " should be heard in block " << HeardBlock(played);
    fills += (HeardBlock(played) - heard + BLOCK_COUNT) % BLOCK_COUNT;
    heard = HeardBlock(played);
    wrapped = wrapped || played >= WRAP_BYTES;
    const SyncEntry& entry = expected[static_cast<size_t>(fills - BLOCK_COUNT)];
    ASSERT_EQ(GetPlaybackOrder(module), entry.order) << "position " << played << (wrapped ? " (past the wrap)" : "");
    ASSERT_EQ(GetPlaybackRow(module), entry.row) << "position " << played;
    ASSERT_EQ(GetPlaybackTime(module), entry.elapsed_ms) << "position " << played;
  }
  EXPECT_EQ(fills, total_fills);

  printf("device time %.2f h in %zu moves; %lld blocks mixed (%.1f s of song); elapsed_ms %d, %.2f%% behind the frames mixed\n",
         static_cast<double>(plan.back()) / BYTES_PER_HOUR, plan.size(), static_cast<long long>(fills), mixed_ms / 1000,
         expected.back().elapsed_ms, 100.0 * (mixed_ms - expected.back().elapsed_ms) / mixed_ms);
  ASSERT_TRUE(FreeModule(module));
}

}  // namespace
