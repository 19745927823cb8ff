// Key-off, the volume envelope with sustain and loop, and the fade-out, as the
// engine runs them tick by tick; also envelopes whose indices lie outside
// their points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/voice.h"
#include "replayer/tick_engine.h"
#include "tests/replayer_engine/case_name.h"
#include "tests/replayer_engine/song_fixture.h"

namespace {

// Drives the engine one tick at a time and compares the envelope and fade-out levels of channel 0
// with fixed lists. A test builds the song, sets its fade-out or envelope and hands its cells to
// Play, which writes them, resets playback and samples the channel after each tick. The song, the
// channels and the voices are shared globals, so BuildSong comes first, since it wipes earlier
// settings, and Play comes last. At speed 4, row n begins at list index 4n, which is where a
// key-off or a restart shows.
struct EnvelopeRun {
  std::vector<int32_t> volume;  // envelope_volume after each tick
  std::vector<int32_t> fadeout;  // fadeout_volume after each tick
};

// Plays `cells` on channel 0 (row by row) and records the envelope output.
EnvelopeRun Play(TestSong* song, const std::vector<PatternCell>& cells, int ticks) {
  // Entry n becomes row n of pattern 0 and lasts four ticks. Rows past the list stay empty from
  // BuildSong, so the last note just goes on.
  for (size_t row = 0; row < cells.size(); ++row) CellAt(song, 0, static_cast<int>(row), 0) = cells[row];
  StartSong(song);
  EnvelopeRun run;
  for (int i = 0; i < ticks; ++i) {
    // One tick per pass, so a level that lasts a single tick is still recorded.
    RunTicks(song, 1);
    run.volume.push_back(channels[0].envelope_volume);
    run.fadeout.push_back(channels[0].fadeout_volume);
  }
  return run;
}

struct KeyOffCase {
  const char* name;
  PatternCell key_off_cell;
};

class KeyOffWithoutEnvelopeTest : public ::testing::TestWithParam<KeyOffCase> {};

TEST_P(KeyOffWithoutEnvelopeTest, SilencesOnTheSameTickAndStartsTheFadeout) {
  TestSong* song = BuildSong(1, 64);
  song->instrument.fadeout = 1000;
  EnvelopeRun run = Play(song, {{NOTE_C4, 1, 0, 0, 0}, GetParam().key_off_cell}, 6);
  // Without an envelope the level is 64 until the key-off and 0 from then on. Row 1 starts on the
  // fifth tick, index 4, and that same tick already takes the first 1000 off the fade-out: 65536 -
  // 1000 = 64536.
  EXPECT_EQ(run.volume, (std::vector<int32_t>{64, 64, 64, 64, 0, 0}));
  EXPECT_EQ(run.fadeout, (std::vector<int32_t>{65536, 65536, 65536, 65536, 64536, 63536}));
  EXPECT_EQ(channels[0].key_released, 1);
  EXPECT_EQ(voices[0].volume, 0);
}

// Both cells must give the same lists, so the effect's parameter 0x33 may not postpone the
// release.
INSTANTIATE_TEST_SUITE_P(KeyOff, KeyOffWithoutEnvelopeTest,
                         ::testing::Values(KeyOffCase{"KeyOffNote", {NOTE_KEY_OFF, 0, 0, 0, 0}},
                                           KeyOffCase{"KeyOffEffectWithAnyParameter", {0, 0, 0, 20, 0x33}}),
                         CaseName<KeyOffCase>);

TEST(KeyOff, FadeoutStopsAtZero) {
  TestSong* song = BuildSong(1, 64);
  song->instrument.fadeout = 30000;
  EnvelopeRun run = Play(song, {{NOTE_C4, 1, 0, 0, 0}, {NOTE_KEY_OFF, 0, 0, 0, 0}}, 8);
  // A third full step would give 5536 - 30000 = -24464; the level is held at 0 instead.
  EXPECT_EQ(run.fadeout, (std::vector<int32_t>{65536, 65536, 65536, 65536, 35536, 5536, 0, 0}));
}

// An instrument number on a row without a note restarts the envelope (see
// ANewInstrumentRestartsTheEnvelope); next to a key-off the release has to win.
TEST(KeyOff, AnInstrumentOnTheKeyOffRowStillReleases) {
  TestSong* song = BuildSong(1, 64);
  Play(song, {{NOTE_C4, 1, 0, 0, 0}, {NOTE_KEY_OFF, 1, 0, 0, 0}}, 5);
  EXPECT_EQ(channels[0].key_released, 1);
  EXPECT_EQ(channels[0].envelope_volume, 0);
}

TEST(VolumeEnvelope, TwoPointsFallTo0AtTick10AndStop) {
  TestSong* song = BuildSong(1, 64);
  const EnvelopePoint points[] = {{0, 64}, {10, 0}};
  SetVolumeEnvelope(song, points, 2, ENVELOPE_ON);
  EnvelopeRun run = Play(song, {{NOTE_C4, 1, 0, 0, 0}}, 13);
  // The slope is -64 / 10 = -6.4 per tick and the fraction is dropped: 57.6 gives 57, 51.2 gives
  // 51. Tick 10 reaches the last point, and the level stays there.
  EXPECT_EQ(run.volume, (std::vector<int32_t>{64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0, 0}));
  EXPECT_EQ(channels[0].envelope_done, 1);
  EXPECT_EQ(channels[0].envelope_tick, 10);  // no longer stepped
}

TEST(VolumeEnvelope, SustainHoldsUntilKeyOffThenFadesWithTheFadeout) {
  TestSong* song = BuildSong(1, 64);
  song->instrument.fadeout = 1000;
  const EnvelopePoint points[] = {{0, 64}, {4, 32}, {8, 0}};
  SetVolumeEnvelope(song, points, 3, ENVELOPE_ON | ENVELOPE_SUSTAIN, 1);
  EnvelopeRun run = Play(song, {{NOTE_C4, 1, 0, 0, 0}, {}, {NOTE_KEY_OFF, 0, 0, 0, 0}}, 14);
  // Sustain point 1 lies at tick 4 with level 32. The key-off comes on row 2, index 8: that tick
  // still gives 32 while the fade-out already drops, and the fall of 8 per tick starts on the next
  // one.
  EXPECT_EQ(run.volume, (std::vector<int32_t>{64, 56, 48, 40, 32, 32, 32, 32, 32, 24, 16, 8, 0, 0}));
  EXPECT_EQ(run.fadeout, (std::vector<int32_t>{65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536, 64536,
                                               63536, 62536, 61536, 60536, 59536}));
}

TEST(VolumeEnvelope, LoopReturnsToItsStartPoint) {
  TestSong* song = BuildSong(1, 64);
  const EnvelopePoint points[] = {{0, 0}, {2, 32}, {4, 64}};
  SetVolumeEnvelope(song, points, 3, ENVELOPE_ON | ENVELOPE_LOOP, 0, 1, 2);
  EnvelopeRun run = Play(song, {{NOTE_C4, 1, 0, 0, 0}}, 9);
  // The loop end is never heard: on reaching tick 4 the envelope is back at point 1, tick 2, at
  // once, so 32 follows 48 and 64 does not appear.
  EXPECT_EQ(run.volume, (std::vector<int32_t>{0, 16, 32, 48, 32, 48, 32, 48, 32}));
  EXPECT_EQ(channels[0].envelope_done, 0);
}

TEST(VolumeEnvelope, ANewInstrumentRestartsTheEnvelope) {
  TestSong* song = BuildSong(1, 64);
  const EnvelopePoint points[] = {{0, 64}, {10, 0}};
  SetVolumeEnvelope(song, points, 2, ENVELOPE_ON);
  // Row 1 names the instrument but no note, which is enough to start the envelope again from its
  // first point at index 4.
  EnvelopeRun run = Play(song, {{NOTE_C4, 1, 0, 0, 0}, {0, 1, 0, 0, 0}}, 6);
  EXPECT_EQ(run.volume, (std::vector<int32_t>{64, 57, 51, 44, 64, 57}));
}

// Points that share a tick: the envelope passes them all on that tick and
// goes on, instead of waiting for a tick that has gone by.
TEST(VolumeEnvelope, PointsOnOneTickArePassedAtOnce) {
  struct Case {
    // Shown by SCOPED_TRACE only, so it may contain spaces, unlike the name of a parameterized
    // test.
    const char* name;
    std::vector<EnvelopePoint> points;
    uint8_t flags, loop_start, loop_end;
    std::vector<int32_t> volume;
    uint8_t done;
  };
  // In the loop back onto a step, tick 4 returns to point 1 at tick 2; point 2 shares that tick
  // and is passed too, so the level is 0 and not 64. It then climbs 16 per tick towards point 3,
  // giving 0, 16, 0, 16.
  const Case cases[] = {
      {"a step down, then a fall", {{0, 64}, {4, 64}, {4, 32}, {8, 0}}, ENVELOPE_ON, 0, 0,
       {64, 64, 64, 64, 32, 24, 16, 8, 0, 0}, 1},
      {"a step down at the end", {{0, 64}, {4, 32}, {4, 0}}, ENVELOPE_ON, 0, 0, {64, 56, 48, 40, 0, 0}, 1},
      {"a loop back onto a step", {{0, 64}, {2, 64}, {2, 0}, {4, 32}}, ENVELOPE_ON | ENVELOPE_LOOP, 1, 3,
       {64, 64, 0, 16, 0, 16, 0}, 0},
      // A loop of no length holds its level and never hangs the tick.
      {"a loop of no length", {{0, 0}, {2, 32}, {2, 64}}, ENVELOPE_ON | ENVELOPE_LOOP, 1, 2,
       {0, 16, 32, 32, 32, 32}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSong* song = BuildSong(1, 64);
    SetVolumeEnvelope(song, c.points.data(), static_cast<uint8_t>(c.points.size()), c.flags, 0, c.loop_start,
                      c.loop_end);
    EnvelopeRun run = Play(song, {{NOTE_C4, 1, 0, 0, 0}}, static_cast<int>(c.volume.size()));
    EXPECT_EQ(run.volume, c.volume);
    EXPECT_EQ(channels[0].envelope_done, c.done);
  }
}

// Indices that a malformed instrument may carry must not be read past the
// twelve points the record holds.
TEST(VolumeEnvelopeGuards, PointCountAbove12EndsAtTheTwelfthPoint) {
  TestSong* song = BuildSong(1, 64);
  EnvelopePoint points[MAX_ENVELOPE_POINTS];
  // Level equals tick in each point, so the final level tells which point the envelope stopped at.
  for (int i = 0; i < MAX_ENVELOPE_POINTS; ++i) points[i] = {static_cast<uint16_t>(i), static_cast<uint16_t>(i)};
  SetVolumeEnvelope(song, points, MAX_ENVELOPE_POINTS, ENVELOPE_ON);
  // Set after SetVolumeEnvelope, which would have stored the true count. Twenty ticks run well
  // past the last real point at tick 11.
  song->instrument.volume_point_count = 200;
  Play(song, {{NOTE_C4, 1, 0, 0, 0}}, 20);
  EXPECT_EQ(channels[0].envelope_done, 1);
  EXPECT_EQ(channels[0].envelope_point, MAX_ENVELOPE_POINTS - 1);
  EXPECT_EQ(channels[0].envelope_volume, MAX_ENVELOPE_POINTS - 1);
}

TEST(VolumeEnvelopeGuards, LoopStartOutsideThePointsIsNotTaken) {
  TestSong* song = BuildSong(1, 64);
  const EnvelopePoint points[] = {{0, 0}, {2, 32}, {4, 64}};
  SetVolumeEnvelope(song, points, 3, ENVELOPE_ON | ENVELOPE_LOOP, 0, 200, 1);
  EnvelopeRun run = Play(song, {{NOTE_C4, 1, 0, 0, 0}}, 6);
  // Point 1 is the loop end, yet index 3 goes on to 48 because start point 200 does not exist. The
  // envelope then finishes at the last point as if it had no loop.
  EXPECT_EQ(run.volume, (std::vector<int32_t>{0, 16, 32, 48, 64, 64}));
  EXPECT_EQ(channels[0].envelope_done, 1);
}

}  // namespace
