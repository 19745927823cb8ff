// Start, stop and FreeModule on the main thread while the player thread
// refills the ring from a fake device that the test moves on, with the heard
// order, row and time read between the moves, and each query alone on one
// core shared with the thread. Every value read is checked against an
// offline render of the same song, so a torn, stale or future entry shows.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <map>
#include <vector>

#include "audio/offline_render.h"
#include "audio/output_settings.h"
#include "audio/output_stream.h"
#include "audio/playback_queries.h"
#include "replayer/module.h"
#include "tests/support/fake_wave_out/fake_wave_out.h"
#include "tests/support/song_bytes/song_bytes.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

constexpr int32_t BLOCK_COUNT = 100;
constexpr int32_t RENDERED_FILLS = 400;  // more than any cycle below reaches

// Two tracks of short looping notes, a row every 3 ticks at BPM 150, over
// three patterns: order and row change every few blocks.
std::vector<uint8_t> BusySong() {
  XmSong song;
  song.channels = 2;
  song.tempo = 3;
  song.bpm = 150;
  song.orders = {0, 1, 2, 1};
  XmSample wave;
  wave.sixteen_bit = true;
  for (int k = 0; k < 64; ++k) wave.frames.push_back(static_cast<int16_t>((k % 32 < 16 ? 1 : -1) * (300 * k)));
  wave.loop_type = 1;
  wave.loop_start = 16;
  wave.loop_length = 48;
  XmInstrument instrument;
  instrument.samples = {wave};
  song.instruments = {instrument};
  for (int p = 0; p < 3; ++p) {
    XmPattern pattern;
    pattern.rows = 16 + 8 * p;
    pattern.cells.resize(static_cast<size_t>(pattern.rows * 2));
    for (int row = 0; row < pattern.rows; row += 2) {
      pattern.cells[static_cast<size_t>(row * 2)] = XmCell{static_cast<uint8_t>(40 + row + p), 1, 0, 0, 0};
      pattern.cells[static_cast<size_t>(row * 2 + 1)] = XmCell{static_cast<uint8_t>(52 + p), 1, 0x30, 0, 0};
    }
    song.patterns.push_back(pattern);
  }
  return WriteXm(song);
}

// What the queries must return for the block of fill n: the song as it stood
// after n + 1 blocks, rendered away from the device.
struct Expected {
  std::vector<SyncEntry> entries;
  std::map<int32_t, int32_t> fill_of_time;  // elapsed_ms grows with every block
};

Expected RenderExpected(Module* module) {
  Expected expected;
  OfflineRender render;
  EXPECT_TRUE(BeginOfflineRender(&render, module));
  std::vector<int16_t> pcm(static_cast<size_t>(render.block_frames) * 2);
  for (int32_t n = 0; n < RENDERED_FILLS; ++n) {
    RenderOfflineBlock(&render, pcm.data());
    SyncEntry entry = {static_cast<uint8_t>(module->order), static_cast<uint8_t>(module->row), module->elapsed_ms};
    expected.entries.push_back(entry);
    expected.fill_of_time[entry.elapsed_ms] = n;
  }
  EndOfflineRender(&render);
  return expected;
}

uint32_t BlockBytes(int32_t blocks) { return static_cast<uint32_t>(blocks) * static_cast<uint32_t>(block_frames) * 4; }

// Waits until the thread names `block` as heard. The test never lets the
// device get a ring ahead of the thread, so that is the block of the
// device's position, with every block left behind refilled.
bool WaitUntilCaughtUp(int32_t block) {
  for (int waited = 0; waited < 10000; ++waited) {
    if (sync_index.load(std::memory_order_acquire) == block) return true;
    Sleep(1);
  }
  return false;
}

class PlaybackThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_rate = 44100;
    FakeWaveOutReset();
    bytes = BusySong();
    module = LoadSongBytes(bytes);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    if (module != nullptr) FreeModule(module);
  }

  // Reads the three queries between two reads of sync_index. While the index
  // stands still the entry it names is not rewritten, so the three values
  // must be one block's, and that block's place in the ring must be the
  // index. Returns the fill the values belong to, or -1 for a moving index.
  int32_t CheckHeard(const Expected& expected) {
    int32_t index = sync_index.load(std::memory_order_acquire);
    int32_t order = GetPlaybackOrder(module);
    int32_t row = GetPlaybackRow(module);
    int32_t time = GetPlaybackTime(module);
    if (sync_index.load(std::memory_order_acquire) != index) return -1;
    auto found = expected.fill_of_time.find(time);
    if (found == expected.fill_of_time.end()) {
      ADD_FAILURE() << "time " << time << " is no block's";
      return -1;
    }
    int32_t fill = found->second;
    EXPECT_EQ(fill % BLOCK_COUNT, index) << "time " << time;
    EXPECT_EQ(order, expected.entries[static_cast<size_t>(fill)].order) << "fill " << fill;
    EXPECT_EQ(row, expected.entries[static_cast<size_t>(fill)].row) << "fill " << fill;
    return fill;
  }

  std::vector<uint8_t> bytes;
  Module* module = nullptr;
};

TEST_F(PlaybackThreadsTest, ThousandStartsAndStopsWhileTheHeardPositionIsRead) {
  const Expected expected = RenderExpected(module);
  constexpr int CYCLES = 1000;
  int64_t refills_seen = 0;
  for (int cycle = 0; cycle < CYCLES && !HasFailure(); ++cycle) {
    ASSERT_TRUE(StartPlayback(module)) << "cycle " << cycle;
    EXPECT_EQ(CheckHeard(expected), 0) << "cycle " << cycle;
    // Move the device on in steps of 1..7 blocks to a target of up to one
    // and a half rings, reading the position after every step. The steps
    // come faster than the thread polls, so at every half ring the test
    // waits for it: a device never gets a whole ring ahead of its reader.
    // Every eighth cycle stops at the target at once, while the thread may
    // still be refilling.
    const int32_t target = 1 + (cycle * 37) % 150;
    const int32_t step = 1 + cycle % 7;
    int32_t last_fill = 0;
    int32_t played = 0;
    for (played = step; played <= target; played += step) {
      FakeWaveOutSetPosition(BlockBytes(played));
      int32_t fill = CheckHeard(expected);
      if (fill >= 0) {
        EXPECT_GE(fill, last_fill) << "the heard block went back";
        last_fill = fill;
      }
      const bool half_ring = played % (BLOCK_COUNT / 2) < step;
      const bool last = played + step > target;
      if ((half_ring && !last) || (last && cycle % 8 != 7)) {
        ASSERT_TRUE(WaitUntilCaughtUp(played % BLOCK_COUNT)) << "cycle " << cycle;
        EXPECT_EQ(CheckHeard(expected), played) << "cycle " << cycle;
        refills_seen += played - last_fill;
        last_fill = played;
      }
    }
    ASSERT_TRUE(StopPlayback(module));
    EXPECT_EQ(player_finished.load(), 1);
    EXPECT_EQ(mixing_busy.load(), 0);
    EXPECT_FALSE(FakeWaveOutIsOpen());
    EXPECT_EQ(GetPlaybackTime(module), 0);
  }
  EXPECT_GT(refills_seen, 50000);
}

// Keeps the calling thread, and the threads it creates, on the core it runs
// on, and gives the old set back at the end.
class OneCore {
 public:
  OneCore() {
    CPU_ZERO(&saved_);
    sched_getaffinity(0, sizeof(saved_), &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    pinned_ = sched_setaffinity(0, sizeof(one), &one) == 0;
  }
  ~OneCore() { sched_setaffinity(0, sizeof(saved_), &saved_); }
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t saved_;
  bool pinned_ = false;
};

// Each query alone, and the three read as one, not bracketed by the test's
// own reads of sync_index. On one core the player thread, waking every 5 ms,
// takes the core from the query wherever it stands, also between reading the
// index and reading the entry, and moves the index on and rewrites the entry behind it with a block
// one ring ahead. A query must still return a value of a block heard while it
// ran: the device stands STEP blocks ahead of the last block the thread
// caught up with, so that is a fill from there to the device.
TEST_F(PlaybackThreadsTest, EachQueryAloneReadsABlockHeardWhileItRan) {
  const Expected expected = RenderExpected(module);
  constexpr int32_t STEP = 3;
  constexpr int32_t LAST_FILL = 300;
  const OneCore one_core;
  ASSERT_TRUE(one_core.pinned());
  ASSERT_TRUE(StartPlayback(module));
  int32_t played = 0;
  int64_t queries = 0;
  int failures = 0;
  while (played < LAST_FILL && failures < 10) {
    if (sync_index.load(std::memory_order_acquire) == played % BLOCK_COUNT) {
      played += STEP;
      FakeWaveOutSetPosition(BlockBytes(played));
    }
    const int32_t earliest = played - STEP;
    bool heard = false;
    const int which = static_cast<int>(queries++ % 4);
    if (which == 0) {
      const auto found = expected.fill_of_time.find(GetPlaybackTime(module));
      heard = found != expected.fill_of_time.end() && found->second >= earliest && found->second <= played;
    } else if (which == 3) {
      // The three at once: all of them one heard block's.
      const PlaybackPosition position = GetPlaybackPosition(module);
      const auto found = expected.fill_of_time.find(position.time_ms);
      heard = found != expected.fill_of_time.end() && found->second >= earliest && found->second <= played &&
              position.order == expected.entries[static_cast<size_t>(found->second)].order &&
              position.row == expected.entries[static_cast<size_t>(found->second)].row;
    } else {
      const int32_t value = which == 1 ? GetPlaybackOrder(module) : GetPlaybackRow(module);
      for (int32_t fill = earliest < 0 ? 0 : earliest; fill <= played && !heard; ++fill) {
        const SyncEntry& entry = expected.entries[static_cast<size_t>(fill)];
        heard = value == (which == 1 ? entry.order : entry.row);
      }
    }
    if (!heard) {
      ++failures;
      ADD_FAILURE() << (which == 0 ? "time" : which == 1 ? "order" : which == 2 ? "row" : "position")
                    << " of no block from fill "
                    << earliest << " to " << played;
    }
  }
  EXPECT_EQ(played, LAST_FILL);
  ASSERT_TRUE(StopPlayback(module));
}

TEST_F(PlaybackThreadsTest, FreeModuleWhileTheThreadRefills) {
  for (int round = 0; round < 40 && !HasFailure(); ++round) {
    ASSERT_TRUE(StartPlayback(module));
    // Almost a whole ring left behind: the thread refills 99 blocks in one go.
    FakeWaveOutSetPosition(BlockBytes(99 + round % 3));
    for (int waited = 0; waited < 2000 && mixing_busy.load(std::memory_order_acquire) == 0 &&
                         sync_index.load(std::memory_order_acquire) == 0;
         ++waited) {
      Sleep(0);
    }
    ASSERT_TRUE(FreeModule(module));
    module = nullptr;
    EXPECT_EQ(player_finished.load(), 1);
    EXPECT_EQ(mixing_busy.load(), 0);
    EXPECT_EQ(playing_module, nullptr);
    EXPECT_EQ(sync_entries, nullptr);
    EXPECT_FALSE(FakeWaveOutIsOpen());
    module = LoadSongBytes(bytes);
    ASSERT_NE(module, nullptr);
  }
}

}  // namespace
