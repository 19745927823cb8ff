// How AdvanceTick moves tick, row and order: speed, pattern breaks, the end
// of the song, and songs whose order table or patterns hold nothing to read.
#include <gtest/gtest.h>

#include <vector>

#include "audio/voice.h"
#include "replayer/tick_engine.h"
#include "tests/replayer_engine/case_name.h"
#include "tests/replayer_engine/song_fixture.h"

namespace {

// Checks where the engine stands in the song after a counted number of ticks. Each test builds a
// song, bends its header, order table or cells, starts it, runs the ticks and reads tick, row and
// order from the module. The tick counter returns to 0 on the last tick of a row, but the row and
// order move only on the call after it. That is why many counts here end in + 1: a sum of whole
// rows, then the first tick of the row being checked.
TEST(TickSequencing, RowsLastSpeedTicksAndStartOnTheFollowingCall) {
  TestSong* song = BuildSong(1, 64);
  // Each row sets a different volume, so the channel shows which row ran.
  for (int row = 0; row < 3; ++row) CellAt(song, 0, row, 0).volume_command = static_cast<uint8_t>(0x11 + row);
  StartSong(song);
  std::vector<int32_t> volumes;
  std::vector<int32_t> ticks_after;
  for (int call = 0; call < 9; ++call) {
    RunTicks(song, 1);
    volumes.push_back(channels[0].volume);
    ticks_after.push_back(song->module.tick);
  }
  EXPECT_EQ(volumes, (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
  EXPECT_EQ(ticks_after, (std::vector<int32_t>{1, 2, 3, 0, 1, 2, 3, 0, 1}));
}

TEST(TickSequencing, ExtraTicksLengthenOneRowOnly) {
  TestSong* song = BuildSong(1, 64);
  StartSong(song);
  // Speed 4 plus 2 extra ticks makes row 0 last six calls; the count is used up there, so row 1
  // takes four again.
  song->module.extra_ticks = 2;
  RunTicks(song, 5);
  EXPECT_EQ(song->module.row, 0);
  RunTicks(song, 1);  // sixth tick of row 0
  EXPECT_EQ(song->module.tick, 0);
  EXPECT_EQ(song->module.extra_ticks, 0);
  RunTicks(song, 4);
  // Ten calls have finished rows 0 and 1, yet the row still reads 1, since it moves on only with
  // the next call.
  EXPECT_EQ(song->module.row, 1);
  EXPECT_EQ(song->module.tick, 0);
}

// A pattern break to plant in the song. The parameter's two hex digits count as tens and units:
// 0x15 is row 15, and 0x1A is 1 * 10 + 10 = row 20.
struct BreakCell {
  int pattern;
  int row;
  int channel;
  uint8_t param;
};

struct PositionCase {
  const char* name;
  int16_t song_length;
  int16_t restart_position;
  int32_t rows[TEST_PATTERNS];
  std::vector<BreakCell> breaks;
  int ticks;  // from the start; the last one is the first tick of the row checked
  int32_t expected_order;
  int32_t expected_row;
};

class PositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionTest, LandsOnTheExpectedOrderAndRow) {
  const PositionCase& c = GetParam();
  TestSong* song = BuildSong(2, 64);
  song->module.song_length = c.song_length;
  song->module.restart_position = c.restart_position;
  // Only the row count shrinks; the cells keep their place, because their layout depends on the
  // channel count alone.
  for (int p = 0; p < TEST_PATTERNS; ++p) song->patterns[p].row_count = c.rows[p];
  for (const BreakCell& b : c.breaks) {
    PatternCell& cell = CellAt(song, b.pattern, b.row, b.channel);
    cell.effect = 13;
    cell.effect_param = b.param;
  }
  StartSong(song);
  RunTicks(song, c.ticks);
  EXPECT_EQ(song->module.order, c.expected_order);
  EXPECT_EQ(song->module.row, c.expected_row);
  // Proves that the row checked has just begun, so a wrong tick count in a case cannot pass
  // unnoticed.
  EXPECT_EQ(song->module.tick, 1);
}

// A break on row 2 acts once that row is over, after 3 * 4 ticks. In OnLastOrderGoesToOrder0, one
// row of order 0 and two of order 1 also make 12 ticks, and the break wraps to order 0 although
// the restart position is 1.
INSTANTIATE_TEST_SUITE_P(
    Breaks, PositionTest,
    ::testing::Values(
        PositionCase{"Param64GoesToRow0OfNextOrder", 3, 0, {32, 32, 32}, {{0, 2, 0, 0x64}}, 3 * 4 + 1, 1, 0},
        PositionCase{"Param1AGoesToRow20", 3, 0, {32, 32, 32}, {{0, 2, 0, 0x1A}}, 3 * 4 + 1, 1, 20},
        PositionCase{"OnLastOrderGoesToOrder0", 2, 1, {32, 32, 32}, {{0, 0, 0, 0x00}, {1, 1, 0, 0x05}}, 3 * 4 + 1, 0, 5},
        PositionCase{"HigherChannelWins", 3, 0, {32, 32, 32}, {{0, 2, 0, 0x10}, {0, 2, 1, 0x20}}, 3 * 4 + 1, 1, 20},
        PositionCase{"LowerChannelLosesEvenWithTheLaterTarget", 3, 0, {32, 32, 32}, {{0, 2, 0, 0x20}, {0, 2, 1, 0x03}}, 3 * 4 + 1, 1, 3},
        PositionCase{"TargetOnLastRowOfShortPattern", 3, 0, {32, 16, 32}, {{0, 2, 0, 0x15}}, 3 * 4 + 1, 1, 15},
        PositionCase{"TargetBeyondShortPatternPlaysItFromRow0", 3, 0, {32, 16, 32}, {{0, 2, 0, 0x16}}, 3 * 4 + 1, 1, 0}),
    CaseName<PositionCase>);

// Four rows of four ticks make 16 per order. The restart position counts only if it lies inside
// the song. The empty song repeats order 0: tick 17 is row 0 again and tick 21 is row 1.
INSTANTIATE_TEST_SUITE_P(
    SongEnd, PositionTest,
    ::testing::Values(
        PositionCase{"NaturalEndTakesRestartPosition", 2, 1, {4, 4, 4}, {}, 2 * 4 * 4 + 1, 1, 0},
        PositionCase{"NaturalEndOfMiddleOrderGoesOn", 3, 1, {4, 4, 4}, {}, 1 * 4 * 4 + 1, 1, 0},
        PositionCase{"RestartAtSongLengthUsesOrder0", 2, 2, {4, 4, 4}, {}, 2 * 4 * 4 + 1, 0, 0},
        PositionCase{"NegativeRestartUsesOrder0", 2, -1, {4, 4, 4}, {}, 2 * 4 * 4 + 1, 0, 0},
        PositionCase{"EmptySongStaysOnOrder0", 0, 0, {4, 4, 4}, {}, 5 * 4 + 1, 0, 1}),
    CaseName<PositionCase>);

TEST(SongEnd, SongLengthBeyondTheOrderTableWrapsAfterEntry255) {
  TestSong* song = BuildSong(1, 1);
  song->module.song_length = 300;  // order entries 3..255 name pattern 0
  StartSong(song);
  // With one row per pattern an order lasts four ticks, so order 255 starts on tick 255 * 4 + 1 =
  // 1021.
  RunTicks(song, 255 * 4 + 1);
  EXPECT_EQ(song->module.order, 255);
  RunTicks(song, 4);
  EXPECT_EQ(song->module.order, 0);
}

TEST(MissingPatternData, RowsWithoutCellsPlayNothingAndTheSongMovesOn) {
  TestSong* song = BuildSong(1, 4);
  CellAt(song, 0, 0, 0) = PatternCell{NOTE_C4, 1, 0, 0, 0};
  song->patterns[1].cells = nullptr;
  StartSong(song);
  RunTicks(song, 4 * 4 + 1);  // first tick of order 1, which has no cells
  EXPECT_EQ(song->module.order, 1);
  // A copy, since channels[0] itself goes on changing with the ticks.
  Channel before = channels[0];
  // The 15 ticks left of order 1. It still has its four rows, so it keeps its full length while
  // the channel stands still.
  RunTicks(song, 4 * 4 - 1);
  EXPECT_EQ(song->module.row, 3);
  EXPECT_EQ(channels[0].volume, before.volume);
  EXPECT_EQ(channels[0].update_flags, before.update_flags);
  EXPECT_EQ(channels[0].envelope_tick, before.envelope_tick);
  RunTicks(song, 1);
  EXPECT_EQ(song->module.order, 2);
}

TEST(MissingPatternData, OrderNamingAPatternBeyondTheSlotsIsSkippedRowByRow) {
  TestSong* song = BuildSong(1, 4);
  // Only TEST_PATTERNS slots exist, so 200 must not be used as an index into the pattern array.
  song->module.order_table[1] = 200;
  StartSong(song);
  RunTicks(song, 4 * 4 + 1);
  EXPECT_EQ(song->module.order, 1);
  RunTicks(song, 4);  // a pattern that is not there counts as having no rows
  EXPECT_EQ(song->module.order, 2);
}

TEST(MissingPatternData, ModuleWithoutPatternsOrInstrumentsTicksSafely) {
  TestSong* song = BuildSong(4, 4);
  song->module.patterns = nullptr;
  song->module.pattern_slots = 0;
  // instrument_count stays at 1, so the null pointer alone says that there is no instrument to
  // read.
  song->module.instruments = nullptr;
  song->module.song_length = 1;
  StartSong(song);
  RunTicks(song, 100);
  EXPECT_EQ(song->module.order, 0);
  EXPECT_EQ(song->module.row, 0);
}

TEST(ChannelLimit, AHeaderAbove32ChannelsDrivesOnly32) {
  TestSong* song = BuildSong(TEST_MAX_CHANNELS, 4);
  // All 40 channels get a note, so a channel driven past the limit would show up in the voice
  // after the last one.
  for (int c = 0; c < TEST_MAX_CHANNELS; ++c) CellAt(song, 0, 0, c) = PatternCell{NOTE_C4, 1, 0, 0, 0};
  StartSong(song);
  RunTicks(song, 4);
  EXPECT_EQ(channels[MAX_CHANNELS - 1].period, 4608);
  EXPECT_EQ(voices[MAX_CHANNELS - 1].sample, &song->sample);
  EXPECT_EQ(voices[MAX_CHANNELS].sample, nullptr);  // voice 32 is only ever a partner
}

}  // namespace
