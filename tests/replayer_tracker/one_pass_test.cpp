// How long one pass through a song lasts on the tracker engine: the frames
// of its ticks until it comes back to a row it has played, with jumps,
// breaks, pattern loops (and the tracker's loop row left armed for the next
// pattern), pattern delay, speed and BPM changes, missing patterns and F00.
#include <gtest/gtest.h>

#include <vector>

#include "audio/mix_loop.h"
#include "replayer/engine_choice.h"
#include "replayer/module.h"
#include "replayer/tracker/tracker_engine.h"
#include "tools/xm_bytes/xm_bytes.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

struct Command {
  int order;  // pattern of that order (patterns are numbered as the orders)
  int row;
  uint8_t effect;
  uint8_t param;
};

struct PassCase {
  const char* name;
  std::vector<uint8_t> orders;
  std::vector<Command> commands;
  int64_t frames;
};

constexpr int ROWS = 4;
constexpr int SPEED = 3;
constexpr int64_t TICK = 882;  // 125 BPM
constexpr int64_t ROW = SPEED * TICK;

XmSong PassSong(const PassCase& c) {
  XmSong song;
  song.channels = 2;
  song.tempo = SPEED;
  song.bpm = 125;
  song.orders = c.orders;
  XmInstrument instrument;
  XmSample sample;
  sample.frames.assign(64, 1000);
  sample.loop_type = 1;
  sample.loop_length = 64;
  instrument.samples.push_back(sample);
  song.instruments.push_back(instrument);
  for (int p = 0; p < 2; ++p) {
    XmPattern pattern;
    pattern.rows = ROWS;
    pattern.cells.resize(ROWS * 2);
    pattern.cells[0] = {49, 1, 0, 0, 0};
    for (const Command& command : c.commands) {
      if (command.order == p) pattern.cells[command.row * 2 + 1] = {0, 0, 0, command.effect, command.param};
    }
    song.patterns.push_back(pattern);
  }
  return song;
}

int64_t PassFrames(Module* module) {
  ResetPlayback(module);
  int64_t frames = 0;
  for (int tick = 0; tick < 100000; ++tick) {
    module->tick_handler(module);
    if (TrackerPassEnded()) return frames;
    frames += module->samples_per_tick;
  }
  return -1;
}

TEST(TrackerOnePass, EndsWhereTheSongStartsToRepeat) {
  const PassCase CASES[] = {
      {"two orders", {0, 1}, {}, 8 * ROW},
      {"restart after a jump back", {0, 1}, {{1, 1, 0xB, 0}}, 6 * ROW},
      {"break to a row of the next order", {0, 1}, {{0, 1, 0xD, 0x02}}, 4 * ROW},
      {"break and jump on one row", {0, 1}, {{0, 0, 0xB, 1}, {0, 0, 0xD, 0x03}}, 2 * ROW},
      // Rows 0-2, 1-2 twice more, 3; the loop's row stays armed, so the
      // next pattern starts at row 1, as in the tracker and the reference.
      {"pattern loop twice more", {0, 1}, {{0, 1, 0xE, 0x60}, {0, 2, 0xE, 0x62}}, (8 + 3) * ROW},
      {"loop row left armed", {0, 1}, {{0, 1, 0xE, 0x60}, {0, 3, 0xE, 0x61}}, (4 + 3 + 3) * ROW},
      {"pattern delay", {0}, {{0, 1, 0xE, 0xE2}}, (4 + 2) * ROW},
      {"speed 6 from the row it is on", {0}, {{0, 2, 0xF, 6}}, 2 * ROW + 2 * 6 * TICK},
      {"140 BPM", {0}, {{0, 0, 0xF, 140}}, 4 * SPEED * 787},
      {"F00 plays on", {0}, {{0, 1, 0xF, 0}}, 4 * ROW},
      {"missing pattern passed over", {0, 9, 1}, {}, 8 * ROW},
  };
  for (const PassCase& c : CASES) {
    Module* module = LoadModuleFromBytes(WriteXm(PassSong(c)));
    ASSERT_NE(nullptr, module) << c.name;
    EXPECT_TRUE(PlaysThroughTracker(module)) << c.name;
    EXPECT_EQ(c.frames, PassFrames(module)) << c.name;
    FreeModule(module);
  }
}

// A caller that sets the position (as the intro does to start at an order)
// is followed on the next row's tick, by the tracker engine as by the intro's.
TEST(TrackerOnePass, StartsWhereTheCallerPutsIt) {
  const PassCase c = {"start at order 1", {0, 1}, {}, 0};
  Module* module = LoadModuleFromBytes(WriteXm(PassSong(c)));
  ASSERT_NE(nullptr, module);
  ResetPlayback(module);
  module->order = 1;
  module->row = 2;
  module->tick_handler(module);
  EXPECT_EQ(1, module->order);
  EXPECT_EQ(2, module->row);
  for (int tick = 1; tick <= 2 * SPEED; ++tick) module->tick_handler(module);  // rows 2, 3, then 0
  EXPECT_EQ(0, module->order);  // past the last order's end: the restart
  EXPECT_EQ(0, module->row);
  FreeModule(module);
}

}  // namespace
