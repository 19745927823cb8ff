// The tracker's note tables against the periods FastTracker 2 is known to
// give, the semitone snap of arpeggio, and the rates periods play at.
#include <gtest/gtest.h>

#include "replayer/tracker/tracker_pitch.h"

namespace {

constexpr int32_t C4 = 48;  // 0-based real notes
constexpr int32_t B3 = 47;

TEST(TrackerPitch, NoteTablesGiveTheTrackersPeriods) {
  struct Case { bool linear; int32_t note; int32_t finetune; int32_t period; };
  const Case CASES[] = {
      {false, B3, 0, 1814},    {false, C4, 0, 1712},     {false, C4, -128, 1814},
      {false, 0, 0, 27392},    {false, C4, 8, 1706},     {false, C4, 127, 1622},
      {true, C4, 0, 4608},     {true, 0, 0, 7680},       {true, C4, -128, 4672},
      {true, C4, 127, 4548},   {true, 118, 0, 128},
  };
  for (const Case& c : CASES) {
    const int32_t index = NoteTableIndex(c.note, c.finetune);
    ASSERT_GE(index, 0) << c.note;
    EXPECT_EQ(c.period, NotePeriod(c.linear, index)) << (c.linear ? "linear " : "amiga ") << c.note << " " << c.finetune;
  }
}

TEST(TrackerPitch, NotesOutsideTheTableHaveNoIndex) {
  EXPECT_EQ(-1, NoteTableIndex(-1, 0));
  EXPECT_EQ(-1, NoteTableIndex(119, 0));  // B-9: past A#9, the table's last note
  EXPECT_GE(NoteTableIndex(118, 127), 0);
}

TEST(TrackerPitch, SnapFindsTheNearestSemitoneAndCountsUpFromIt) {
  for (bool linear : {true, false}) {
    const int32_t c4 = NotePeriod(linear, NoteTableIndex(C4, 0));
    const int32_t e4 = NotePeriod(linear, NoteTableIndex(C4 + 4, 0));
    EXPECT_EQ(c4, SnapToSemitone(linear, c4, 0, 0));
    EXPECT_EQ(e4, SnapToSemitone(linear, c4, 0, 4));
    // A little off C-4 on either side is still C-4.
    EXPECT_EQ(c4, SnapToSemitone(linear, c4 + 3, 0, 0));
    EXPECT_EQ(c4, SnapToSemitone(linear, c4 - 3, 0, 0));
    // Far above the table's top the arpeggio stays at its top.
    EXPECT_EQ(NotePeriod(linear, ARPEGGIO_TOP_INDEX), SnapToSemitone(linear, c4, 0, 15 * 5));
  }
}

TEST(TrackerPitch, PeriodsPlayAtTheTrackersRates) {
  EXPECT_NEAR(8363.0, PeriodFrequency(true, 4608), 1e-9);
  EXPECT_NEAR(16726.0, PeriodFrequency(true, 4608 - 768), 1e-9);
  EXPECT_NEAR(8363.0, PeriodFrequency(false, 1712), 1e-9);
  EXPECT_EQ(0.0, PeriodFrequency(false, 0));
  EXPECT_EQ(0.0, PeriodFrequency(true, -5));
  // Past 9983 the linear octave wraps: near silence, then round to the top.
  EXPECT_LT(PeriodFrequency(true, 10000), 1.0);
  EXPECT_NEAR(8363.0 * 256.0, PeriodFrequency(true, 15360), 1e-6);
}

}  // namespace
