// Effects and the volume column, tick by tick: each case plays a few rows on
// channel 0 and follows one Channel field after every call of the engine.
// Also the instrument and sample lookup.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "audio/voice.h"
#include "replayer/tick_engine.h"
#include "tests/replayer_engine/case_name.h"
#include "tests/replayer_engine/song_fixture.h"

namespace {

// Plays short tables of cells through the tick engine and compares channel state with values
// worked out by hand. The helper functions turn each table line into a case, and EffectTest writes
// its rows into a song, starts it and reads one field after each tick. The other tests cover
// slides near the integer limits, the vibrato waveforms by a direct call, and sample lookups that
// must end in silence. The channels and voices they read are globals shared by all the tests, so
// each song test starts its own song before looking at them.
struct EffectCase {
  const char* name;
  std::vector<PatternCell> rows;  // channel 0 of rows 0, 1, ...
  // A pointer to member, so one test body can follow volume, panning, period or period_delta.
  int32_t Channel::*field;
  // Its length also sets how many ticks are run. At speed 4, entries 0 to 3 belong to row 0 and
  // entries 4 to 7 to row 1.
  std::vector<int32_t> expected;  // the field after each tick from the start
  int16_t speed;
  uint16_t module_flags;
};

// Numbers for the effect column only; volume column commands are written as raw bytes in the
// tables.
constexpr uint8_t FX_ARPEGGIO = 0, FX_PORTA_UP = 1, FX_PORTA_DOWN = 2, FX_TONE_PORTA = 3, FX_VIBRATO = 4,
                  FX_SET_PANNING = 8, FX_VOLUME_SLIDE = 10, FX_SET_VOLUME = 12;

// Like the two helpers after it, fixes four ticks to a row and the linear table, so a case lists
// only its rows and results.
EffectCase Volume(const char* name, std::vector<PatternCell> rows, std::vector<int32_t> expected) {
  return {name, rows, &Channel::volume, expected, 4, LINEAR_FREQUENCIES};
}
EffectCase Panning(const char* name, std::vector<PatternCell> rows, std::vector<int32_t> expected) {
  return {name, rows, &Channel::panning, expected, 4, LINEAR_FREQUENCIES};
}
EffectCase Period(const char* name, std::vector<PatternCell> rows, std::vector<int32_t> expected) {
  return {name, rows, &Channel::period, expected, 4, LINEAR_FREQUENCIES};
}
// Follows the temporary pitch offset that arpeggio and vibrato use, not the period itself. Speed
// and flags can be chosen because one arpeggio case needs nine ticks to show three full cycles and
// another must run without the linear table.
EffectCase Delta(const char* name, std::vector<PatternCell> rows, std::vector<int32_t> expected,
                 int16_t speed = 4, uint16_t module_flags = LINEAR_FREQUENCIES) {
  return {name, rows, &Channel::period_delta, expected, speed, module_flags};
}

class EffectTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(EffectTest, FieldFollowsTheTicks) {
  const EffectCase& c = GetParam();
  TestSong* song = BuildSong(1, 64);
  song->module.default_speed = c.speed;
  song->module.module_flags = c.module_flags;
  // Speed, flags and cells are in place before StartSong, so the very first tick plays row 0 with
  // them.
  for (size_t row = 0; row < c.rows.size(); ++row) CellAt(song, 0, static_cast<int>(row), 0) = c.rows[row];
  StartSong(song);
  std::vector<int32_t> seen;
  for (size_t tick = 0; tick < c.expected.size(); ++tick) {
    // One tick per step, because a longer run would hide the values in between, such as a fine
    // slide that moves only once.
    RunTicks(song, 1);
    seen.push_back(channels[0].*c.field);
  }
  EXPECT_EQ(seen, c.expected);
}

// Row cells: {note, instrument, volume column, effect, parameter}. The sample
// has volume 48 and panning 128; C-4 has period 4608.
INSTANTIATE_TEST_SUITE_P(
    VolumeEffects, EffectTest,
    ::testing::Values(
        Volume("SlideUpHighNibbleWinsNotOnTheRowTick", {{NOTE_C4, 1, 0, FX_VOLUME_SLIDE, 0x53}}, {48, 53, 58, 63}),
        Volume("SlideDown", {{NOTE_C4, 1, 0, FX_VOLUME_SLIDE, 0x05}}, {48, 43, 38, 33}),
        Volume("SlideZeroReusesLastParameter",
               {{NOTE_C4, 1, 0, FX_VOLUME_SLIDE, 0x02}, {0, 0, 0, FX_VOLUME_SLIDE, 0x00}},
               {48, 46, 44, 42, 42, 40, 38, 36}),
        Volume("SlideCeiling64", {{NOTE_C4, 1, 0, FX_VOLUME_SLIDE, 0x90}}, {48, 57, 64, 64}),
        Volume("SlideFloor0", {{NOTE_C4, 1, 0x24, FX_VOLUME_SLIDE, 0x0F}}, {20, 5, 0, 0}),
        Volume("SetVolume50StoresUnclamped80", {{NOTE_C4, 1, 0, FX_SET_VOLUME, 0x50}}, {80, 80, 80, 80}),
        Volume("SlideAfterSetVolumeAbove64ClampsAfterTheChange",
               {{NOTE_C4, 1, 0, FX_SET_VOLUME, 0x50}, {0, 0, 0, FX_VOLUME_SLIDE, 0x10}},
               {80, 80, 80, 80, 80, 64, 64, 64}),
        Volume("SlideDownFromAbove64HasOnlyTheFloor",
               {{NOTE_C4, 1, 0, FX_SET_VOLUME, 0x50}, {0, 0, 0, FX_VOLUME_SLIDE, 0x03}},
               {80, 80, 80, 80, 80, 77, 74, 71})),
    CaseName<EffectCase>);

// Column slides act on the row tick as well: 0x62 takes 48 to 46 at once, while 0x82 does so once
// and stops. With 0xEF beside set panning 0xFF the first value is 255, not 270, so the effect is
// applied after the column on that tick; from then on each tick adds 15. Names need to be unique
// only within a suite, so SlideFloor0 may appear here again.
INSTANTIATE_TEST_SUITE_P(
    VolumeColumn, EffectTest,
    ::testing::Values(
        Volume("SetVolume", {{NOTE_C4, 1, 0x50, 0, 0}}, {64, 64, 64, 64}),
        Volume("SlideDownEveryTickIncludingTheFirst", {{NOTE_C4, 1, 0x62, 0, 0}}, {46, 44, 42, 40}),
        Volume("SlideUpEveryTickIncludingTheFirst", {{NOTE_C4, 1, 0x73, 0, 0}}, {51, 54, 57, 60}),
        Volume("SlideFloor0", {{NOTE_C4, 1, 0x6F, 0, 0}}, {33, 18, 3, 0}),
        Volume("SlideCeiling64", {{NOTE_C4, 1, 0x7F, 0, 0}}, {63, 64, 64, 64}),
        Volume("FineSlideDownOnlyOnTheFirstTick", {{NOTE_C4, 1, 0x82, 0, 0}}, {46, 46, 46, 46}),
        Volume("FineSlideUpOnlyOnTheFirstTick", {{NOTE_C4, 1, 0x93, 0, 0}}, {51, 51, 51, 51}),
        Volume("SlidesDownFromAbove64HaveOnlyTheFloor",
               {{NOTE_C4, 1, 0, FX_SET_VOLUME, 0x50}, {0, 0, 0x62, 0, 0}, {0, 0, 0x83, 0, 0}},
               {80, 80, 80, 80, 78, 76, 74, 72, 69, 69, 69, 69}),
        Volume("ValuesBetweenTheRangesDoNothing", {{NOTE_C4, 1, 0x55, 0, 0}, {0, 0, 0x0F, 0, 0}},
               {48, 48, 48, 48, 48, 48, 48, 48}),
        Panning("SetPanning", {{NOTE_C4, 1, 0xC4, 0, 0}}, {64, 64, 64, 64}),
        Panning("PanLeftEveryTick", {{NOTE_C4, 1, 0xD3, 0, 0}}, {125, 122, 119, 116}),
        Panning("PanRightEveryTick", {{NOTE_C4, 1, 0xE3, 0, 0}}, {131, 134, 137, 140}),
        Panning("PanSlidesAreNotClampedOnTheChannel", {{NOTE_C4, 1, 0xEF, FX_SET_PANNING, 0xFF}},
                {255, 270, 285, 300}),
        Period("TonePortaTakesTheNotePitchAtOnce", {{NOTE_C4, 1, 0, 0, 0}, {NOTE_C5, 0, 0xF5, 0, 0}},
               {4608, 4608, 4608, 4608, 3840, 3840, 3840, 3840}),
        Delta("VibratoSpeedThenDepth", {{NOTE_C4, 1, 0xA8, 0, 0}, {0, 0, 0xBF, 0, 0}},
              {0, 0, 0, 0, 0, 0, -84, -116})),
    CaseName<EffectCase>);

// Portamento moves four period units per parameter step and rests on the row tick: 0x50 is 320 a
// tick, so 4608 goes to 4288 and 3968, then stops at 3840. Arpeggio 0x37 gives 3 * 64 = 192 and 7
// * 64 = 448. Vibrato 0x8F reads the sine at 0, 8 and 16; the next row tick reads it at 24 without
// moving on, which is why -84 comes twice.
INSTANTIATE_TEST_SUITE_P(
    PitchEffects, EffectTest,
    ::testing::Values(
        Panning("SetPanning", {{NOTE_C4, 1, 0, FX_SET_PANNING, 0x40}}, {64, 64, 64, 64}),
        Period("PortaUp", {{NOTE_C4, 1, 0, FX_PORTA_UP, 0x10}}, {4608, 4544, 4480, 4416}),
        Period("PortaUpStopsAt56", {{96, 1, 0, FX_PORTA_UP, 0xFF}}, {1600, 580, 56, 56}),
        Period("PortaDownHasNoLimitAndRemembersItsSpeed",
               {{NOTE_C4, 1, 0, FX_PORTA_DOWN, 0xFF}, {0, 0, 0, FX_PORTA_DOWN, 0x00}},
               {4608, 5628, 6648, 7668, 7668, 8688, 9708, 10728}),
        Period("TonePortaUpStopsAtTheTarget", {{NOTE_C4, 1, 0, 0, 0}, {NOTE_C5, 0, 0, FX_TONE_PORTA, 0x50}},
               {4608, 4608, 4608, 4608, 4608, 4288, 3968, 3840}),
        Period("TonePortaDownStopsAtTheTarget", {{NOTE_C5, 1, 0, 0, 0}, {NOTE_C4, 0, 0, FX_TONE_PORTA, 0x50}},
               {3840, 3840, 3840, 3840, 3840, 4160, 4480, 4608}),
        Delta("Arpeggio37", {{NOTE_C4, 1, 0, FX_ARPEGGIO, 0x37}}, {0, 192, 448, 0, 192, 448, 0, 192, 448}, 9),
        Delta("ArpeggioNeedsTheLinearTable", {{NOTE_C4, 1, 0, FX_ARPEGGIO, 0x37}}, {0, 0, 0, 0}, 4, 0),
        Delta("VibratoSineAndRememberedParameters",
              {{NOTE_C4, 1, 0, FX_VIBRATO, 0x8F}, {0, 0, 0, FX_VIBRATO, 0x00}},
              {0, 0, -84, -116, -84, -84, 0, 84})),
    CaseName<EffectCase>);

// Portamento down and the panning slides have no limit, but a slide kept up
// for hours must not pass the 32-bit range and come back with the other sign.
TEST(EndlessSlides, StayOnTheirSideOfTheIntegerRange) {
  TestSong* song = BuildSong(2, 64);
  // Channel 0 slides right by 15 and its period grows by 255 * 4 = 1020 a tick, while channel 1
  // slides left by 15.
  CellAt(song, 0, 0, 0) = PatternCell{NOTE_C4, 1, 0xEF, FX_PORTA_DOWN, 0xFF};
  CellAt(song, 0, 0, 1) = PatternCell{NOTE_C4, 1, 0xDF, 0, 0};
  StartSong(song);
  // The row tick must come first, because the note sets period and panning and would overwrite the
  // values planted below.
  RunTicks(song, 1);
  // Each gap to the limit is smaller than one step, 1000 against 1020 and 10 against 15, so the
  // first slide already reaches it.
  channels[0].period = INT32_MAX - 1000;
  channels[0].panning = INT32_MAX - 10;
  channels[1].panning = INT32_MIN + 10;
  RunTicks(song, 3);
  EXPECT_GT(channels[0].period, 0);
  EXPECT_EQ(voices[0].frequency, 0);
  EXPECT_GT(channels[0].panning, 255);
  // The channel keeps its value beyond the range, while the voice receives it limited to 0 to 255.
  EXPECT_EQ(voices[0].panning, 255);
  EXPECT_LT(channels[1].panning, 0);
  EXPECT_EQ(voices[1].panning, 0);
}

struct WaveformCase {
  uint8_t waveform_control;
  // Signed position in the wave: for each waveform here, positive positions give a negative delta
  // and negative ones a positive delta.
  int8_t position;
  uint8_t depth;
  // The expected values agree with wave * depth / 32 cut down to a multiple of 4: 255 * 15 / 32 is
  // 119 and gives 116, 255 * 8 / 32 is 63 and gives 60.
  int32_t expected_delta;
};

class VibratoWaveformTest : public ::testing::TestWithParam<WaveformCase> {};

TEST_P(VibratoWaveformTest, Delta) {
  const WaveformCase& c = GetParam();
  // A zeroed channel is enough, since ComputeVibrato is called directly and no song has to run.
  Channel channel = {};
  channel.waveform_control = c.waveform_control;
  channel.vibrato_position = c.position;
  channel.vibrato_depth = c.depth;
  ComputeVibrato(&channel);
  EXPECT_EQ(channel.period_delta, c.expected_delta);
  EXPECT_TRUE(channel.update_flags & UPDATE_FREQUENCY);
}

// Sine peaks at 255 (the largest vibrato is 116), the ramp falls from 255 on
// the negative half, square is 255 throughout.
INSTANTIATE_TEST_SUITE_P(Waveforms, VibratoWaveformTest,
                         ::testing::Values(WaveformCase{0, 16, 15, -116}, WaveformCase{0, -16, 15, 116},
                                           WaveformCase{0, 8, 15, -84}, WaveformCase{1, 5, 15, -16},
                                           WaveformCase{1, -5, 15, 16}, WaveformCase{1, -32, 15, 116},
                                           WaveformCase{2, 3, 8, -60}, WaveformCase{3, -1, 8, 60}));

TEST(InstrumentLookup, InstrumentBeyondCountPlaysSilentSampleWithoutEnvelope) {
  TestSong* song = BuildSong(1, 64);
  // This envelope would fall from 64 towards 0 within ten ticks, so a level still at 64 and a tick
  // still at 0 after three ticks show that it did not run.
  const EnvelopePoint points[] = {{0, 64}, {10, 0}};
  SetVolumeEnvelope(song, points, 2, ENVELOPE_ON);
  CellAt(song, 0, 0, 0) = PatternCell{NOTE_C4, 5, 0, 0, 0};
  StartSong(song);
  RunTicks(song, 3);
  // Cells count instruments from 1 and the channel from 0, so 5 is kept as 4 even though that
  // instrument does not exist.
  EXPECT_EQ(channels[0].instrument, 4);
  EXPECT_EQ(voices[0].sample, &silent_sample);
  EXPECT_EQ(channels[0].volume, 0);
  EXPECT_EQ(channels[0].envelope_volume, 64);
  EXPECT_EQ(channels[0].envelope_tick, 0);
}

struct LookupCase {
  const char* name;
  uint8_t cell_note;
  uint8_t map_slot;  // sample_map entry of every note
};

class SilentLookupTest : public ::testing::TestWithParam<LookupCase> {};

// The bytes after the sample map (the envelope points) are zero, so a lookup
// that ran past the map would find slot 0, the real sample.
TEST_P(SilentLookupTest, YieldsSilentSample) {
  const LookupCase& c = GetParam();
  TestSong* song = BuildSong(1, 64);
  // Every slot gets the same value, so the outcome does not depend on how a note is turned into a
  // map index.
  for (uint8_t& slot : song->instrument.sample_map) slot = c.map_slot;
  CellAt(song, 0, 0, 0) = PatternCell{c.cell_note, 1, 0, 0, 0};
  StartSong(song);
  RunTicks(song, 2);
  EXPECT_EQ(voices[0].sample, &silent_sample);
  EXPECT_EQ(channels[0].sample, &silent_sample);
}

// Slot 16 is one past the sixteen samples an instrument can hold, and slot 3 is in range but
// unused. Note 120 is paired with slot 0, the real sample, so only a check of the note itself can
// give silence.
INSTANTIATE_TEST_SUITE_P(Lookups, SilentLookupTest,
                         ::testing::Values(LookupCase{"SlotOf16OrMore", NOTE_C4, 16},
                                           LookupCase{"SlotOfAnUnusedSample", NOTE_C4, 3},
                                           LookupCase{"NotePastTheSampleMap", 120, 0}),
                         CaseName<LookupCase>);

}  // namespace
