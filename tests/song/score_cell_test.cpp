// The score notation: what one track of a row becomes in the file, and the
// commands the compiler refuses because the replayer would not perform them.
#include <gtest/gtest.h>

#include "tools/song_compiler/song_sources.h"

namespace {

// Feeds single tracks to ParseScoreCell and compares the five fields, then checks that bad tracks
// are refused with an error text. A track is note, instrument, volume column and effect, separated
// by blanks, and a field of dots gives 0. Notes count from C-0 as 1, so C#4 is 4 * 12 + 2 = 50.
// Instruments are decimal, while volumes and effect parameters are hexadecimal: volume 2C is
// stored as 0x2C + 0x10 = 0x3C.
TEST(ScoreCell, ReadsEveryField) {
  struct Case { const char* text; XmCell cell; };
  const Case CASES[] = {
      {"--- .. .. ...", {0, 0, 0, 0, 0}},
      {"C-0 01 00 ...", {1, 1, 0x10, 0, 0}},
      {"B-7 18 40 ...", {96, 18, 0x50, 0, 0}},
      {"C#4 05 2C 047", {50, 5, 0x3C, 0, 0x47}},
      {"=== .. .. ...", {97, 0, 0, 0, 0}},
      {"--- .. -3 A05", {0, 0, 0x63, 10, 0x05}},
      {"--- .. +F C40", {0, 0, 0x7F, 12, 0x40}},
      {"--- .. d4 ...", {0, 0, 0x84, 0, 0}},
      {"--- .. u4 ...", {0, 0, 0x94, 0, 0}},
      {"--- .. S5 443", {0, 0, 0xA5, 4, 0x43}},
      {"--- .. V3 ...", {0, 0, 0xB3, 0, 0}},
      {"--- .. PB 8C0", {0, 0, 0xCB, 8, 0xC0}},
      {"--- .. <8 ...", {0, 0, 0xD8, 0, 0}},
      {"--- .. >8 ...", {0, 0, 0xE8, 0, 0}},
      {"G-5 .. M0 320", {68, 0, 0xF0, 3, 0x20}},
      {"--- .. .. 103", {0, 0, 0, 1, 0x03}},
      {"--- .. .. 204", {0, 0, 0, 2, 0x04}},
      {"--- .. .. D16", {0, 0, 0, 13, 0x16}},
      {"--- .. .. K00", {0, 0, 0, 20, 0}},
  };
  for (const Case& c : CASES) {
    XmCell cell;
    std::string error;
    // The comparisons below mean something only after a successful parse, so a failure ends the
    // test here.
    ASSERT_TRUE(ParseScoreCell(c.text, &cell, &error)) << c.text << ": " << error;
    EXPECT_EQ(cell.note, c.cell.note) << c.text;
    EXPECT_EQ(cell.instrument, c.cell.instrument) << c.text;
    EXPECT_EQ(cell.volume_command, c.cell.volume_command) << c.text;
    EXPECT_EQ(cell.effect, c.cell.effect) << c.text;
    EXPECT_EQ(cell.effect_param, c.cell.effect_param) << c.text;
  }
}

TEST(ScoreCell, RefusesWhatTheReplayerDoesNotPlayAndMalformedTracks) {
  // Several entries lie one step past a limit: volume 41 and effect C41 exceed 0x40, and C-8
  // follows B-7, which is note 96.
  const char* REFUSED[] = {
      "--- .. .. 601", "--- .. .. 701", "--- .. .. 910", "--- .. .. B00", "--- .. .. E11",
      "--- .. .. F06", "--- .. .. G40", "--- .. .. D64", "--- .. .. C41",  // effects
      "--- .. 41 ...", "--- .. 5F ...", "--- .. x1 ...",                   // volume column
      "H-4 .. .. ...", "C-8 .. .. ...", "C-4 00 .. ...", "C-4 1 .. ...",   // note, instrument
      "C-4 01 ..", "C-4 01 .. ... 5",                                     // field count
  };
  for (const char* text : REFUSED) {
    // Cell and error are new for each text, so an earlier message cannot satisfy the check for a
    // non-empty one.
    XmCell cell;
    std::string error;
    EXPECT_FALSE(ParseScoreCell(text, &cell, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
