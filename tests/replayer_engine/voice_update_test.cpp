// The channel-to-voice update: frequency and step on both period tables,
// volume and panning splits, note-on with the move to the partner voice, and
// the restart and start-offset handling.
#include <gtest/gtest.h>

#include <string>

#include "audio/output_settings.h"
#include "audio/voice.h"
#include "replayer/tick_engine.h"
#include "replayer/voice_update.h"
#include "tests/replayer_engine/case_name.h"
#include "tests/replayer_engine/song_fixture.h"

namespace {

// One channel on voice 0 of a freshly reset voice table.
class VoiceUpdate : public ::testing::Test {
 protected:
  // The expected steps hold for 44100 Hz only, so another rate ends the test here before its body
  // runs. BuildSong comes before StartSong, which resets the channel and voice that the tests then
  // change by hand.
  void SetUp() override {
    ASSERT_EQ(output_rate, 44100);
    song = BuildSong(1, 64);
    StartSong(song);
    channel = &channels[0];
  }
  // Assigns the flags instead of adding to them, so only the parts named by the test run and
  // nothing pending from the reset mixes in. Without a sample argument the song's own sample is
  // used.
  void Update(uint8_t flags, Sample* sample = nullptr) {
    channel->update_flags = flags;
    UpdateVoice(channel, sample != nullptr ? sample : &song->sample, &song->module);
  }
  TestSong* song = nullptr;
  Channel* channel = nullptr;
};

// One period with its expected frequency in Hz and its step per output frame, a whole part and a
// 32-bit fraction. 66904 Hz at 44100 Hz is 1.517 frames: step_int 1, and 0.517 * 2^32 in
// step_frac.
struct FrequencyCase {
  const char* name;
  uint16_t module_flags;
  int32_t period;
  int32_t period_delta;
  int32_t frequency;
  uint32_t step_int;
  uint32_t step_frac;
};

class FrequencyTest : public VoiceUpdate, public ::testing::WithParamInterface<FrequencyCase> {};

TEST_P(FrequencyTest, FrequencyAndStep) {
  const FrequencyCase& c = GetParam();
  song->module.module_flags = c.module_flags;
  channel->period = c.period;
  channel->period_delta = c.period_delta;
  Update(UPDATE_FREQUENCY);
  EXPECT_EQ(voices[0].frequency, c.frequency);
  EXPECT_EQ(voices[0].step_int, c.step_int);
  EXPECT_EQ(voices[0].step_frac, c.step_frac);
}

// The smallest step the engine sets. The cases that come out at 0, 50 and -33451 Hz all get it,
// while the voice's frequency field keeps the unclamped value.
constexpr uint32_t STEP_FRAC_100_HZ = 9739154;  // 100 × 2^32 / 44100

// A linear octave is 768 units, so three octaves below 4608 give 8363 * 8 = 66904 Hz. The sign of
// the delta differs by table: linear 4608 with +768 sounds like 3840, higher, while Amiga 428 with
// +100 sounds like 528, lower.
INSTANTIATE_TEST_SUITE_P(
    Tables, FrequencyTest,
    ::testing::Values(FrequencyCase{"Linear4608Is8363Hz", LINEAR_FREQUENCIES, 4608, 0, 8363, 0, 814485521},
                      FrequencyCase{"LinearOctaveUp", LINEAR_FREQUENCIES, 4608 - 768, 0, 16726, 0, 1628971042},
                      FrequencyCase{"LinearPositiveDeltaRaisesPitch", LINEAR_FREQUENCIES, 4608, 768, 16726, 0,
                                    1628971042},
                      FrequencyCase{"LinearAboveOutputRate", LINEAR_FREQUENCIES, 4608 - 3 * 768, 0, 66904, 1,
                                    2220916875u},
                      FrequencyCase{"LinearFarBelowTheFloor", LINEAR_FREQUENCIES, 100000, 0, 0, 0, STEP_FRAC_100_HZ},
                      FrequencyCase{"Amiga428", 0, 428, 0, 33451, 0, 3257844694u},
                      FrequencyCase{"AmigaPositiveDeltaLowersPitch", 0, 428, 100, 27115, 0, 2640771841u},
                      FrequencyCase{"FiftyHzStoredWithTheStepOf100Hz", 0, 286341, 0, 50, 0, STEP_FRAC_100_HZ},
                      FrequencyCase{"NegativeAmigaPeriodUsesTheFloor", 0, -428, 0, -33451, 0, STEP_FRAC_100_HZ}),
    CaseName<FrequencyCase>);

class ZeroPeriodTest : public VoiceUpdate, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(ZeroPeriodTest, LeavesFrequencyAndStep) {
  song->module.module_flags = GetParam();
  // Values no update would produce, so any write to these fields shows.
  voices[0].frequency = 1234;
  voices[0].step_int = 7;
  voices[0].step_frac = 99;
  channel->period = 100;
  // Period and delta add up to 0, and under both tables the voice must keep its old step. The
  // request still counts as handled, so its flag is cleared.
  channel->period_delta = -100;
  Update(UPDATE_FREQUENCY);
  EXPECT_EQ(voices[0].frequency, 1234);
  EXPECT_EQ(voices[0].step_int, 7u);
  EXPECT_EQ(voices[0].step_frac, 99u);
  EXPECT_EQ(channel->update_flags & UPDATE_FREQUENCY, 0);
}

// A flag word of 0 selects the Amiga table.
INSTANTIATE_TEST_SUITE_P(BothTables, ZeroPeriodTest, ::testing::Values(LINEAR_FREQUENCIES, uint16_t{0}));

// The factors of a voice's volume and the result. Envelope and channel volume are full at 64 and
// the fade-out at 65536, so half an envelope and half a fade-out leave a quarter: 31 of 127. A
// channel volume of 80 is not capped and gives 159.
struct VolumeCase {
  int32_t envelope_volume;
  int32_t volume;
  int32_t fadeout_volume;
  int32_t voice_panning;
  int32_t expected_volume;
  int32_t expected_left;
  int32_t expected_right;
};

class VolumeTest : public VoiceUpdate, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeTest, VolumeAndSplit) {
  const VolumeCase& c = GetParam();
  channel->envelope_volume = c.envelope_volume;
  channel->volume = c.volume;
  channel->fadeout_volume = c.fadeout_volume;
  // The volume update splits by the pan already stored in the voice, not by the channel's panning,
  // so it is set here directly.
  voices[0].panning = c.voice_panning;
  Update(UPDATE_VOLUME);
  EXPECT_EQ(voices[0].volume, c.expected_volume);
  EXPECT_EQ(voices[0].volume_mirror, c.expected_volume);
  // Each side is rounded down by itself: 127 * 128 / 255 and 127 * 127 / 255 both give 63, so the
  // two may add up to one less than the volume.
  EXPECT_EQ(voices[0].volume_left, c.expected_left);
  EXPECT_EQ(voices[0].volume_right, c.expected_right);
}

// Global volume 64. Full scale is 127; pan 255 is all left.
INSTANTIATE_TEST_SUITE_P(Products, VolumeTest,
                         ::testing::Values(VolumeCase{64, 64, 65536, 128, 127, 63, 63},
                                           VolumeCase{64, 64, 65536, 255, 127, 127, 0},
                                           VolumeCase{64, 64, 65536, 0, 127, 0, 127},
                                           VolumeCase{64, 32, 65536, 255, 63, 63, 0},
                                           VolumeCase{32, 64, 32768, 255, 31, 31, 0},
                                           VolumeCase{64, 80, 65536, 255, 159, 159, 0},
                                           VolumeCase{64, 64, 0, 128, 0, 0, 0}));

// The channel's panning plus the envelope's term, held within 0 to 255. An envelope value of 32
// adds nothing: 300 becomes 255 and -5 becomes 0, while 48 moves 128 up to 192.
struct PanningCase {
  int32_t channel_panning;
  int32_t panning_envelope_value;
  int32_t expected_pan;
  int32_t expected_left;  // of voice volume 100
  int32_t expected_right;
};

class PanningTest : public VoiceUpdate, public ::testing::WithParamInterface<PanningCase> {};

TEST_P(PanningTest, ClampedPanAndSplit) {
  const PanningCase& c = GetParam();
  channel->panning = c.channel_panning;
  channel->panning_envelope_value = c.panning_envelope_value;
  // The panning update does not work out a volume; it splits the one the voice holds, so 100 at
  // pan 192 gives 75 and 24.
  voices[0].volume = 100;
  Update(UPDATE_PANNING);
  EXPECT_EQ(voices[0].panning, c.expected_pan);
  EXPECT_EQ(voices[0].panning_mirror, c.expected_pan);
  EXPECT_EQ(voices[0].volume_left, c.expected_left);
  EXPECT_EQ(voices[0].volume_right, c.expected_right);
}

INSTANTIATE_TEST_SUITE_P(Pans, PanningTest,
                         ::testing::Values(PanningCase{300, 32, 255, 100, 0}, PanningCase{-5, 32, 0, 0, 100},
                                           PanningCase{128, 32, 128, 50, 49},
                                           // the envelope term, which nothing steps away from 32
                                           PanningCase{128, 48, 192, 75, 24}, PanningCase{64, 0, 0, 0, 100}));

TEST_F(VoiceUpdate, NoteOnStartsFromTheOffsetOnlyInsideTheLoop) {
  // The loop covers frames 0 to 1023. Offset 1023 is the last one accepted; 1024 and above start
  // the note at frame 0.
  const struct {
    uint32_t start_offset;
    uint32_t expected_pos;
  } cases[] = {{10, 10}, {TEST_SAMPLE_FRAMES - 1, TEST_SAMPLE_FRAMES - 1}, {TEST_SAMPLE_FRAMES, 0}, {50000, 0}};
  for (const auto& c : cases) {
    // An empty voice counts as idle, so the trigger stays on voice 0. Without this, the second
    // pass would find the voice sounding and move to its partner.
    voices[0] = Voice{};
    channel->voice = &voices[0];
    voices[0].start_offset = c.start_offset;
    // Leftovers of an earlier note, all nonzero, so the checks below can tell that the trigger
    // clears them.
    voices[0].pos_frac = 77;
    voices[0].current_left = 5000;
    voices[0].ramp_remaining = 9;
    Update(UPDATE_TRIGGER);
    EXPECT_EQ(voices[0].pos_int, c.expected_pos) << c.start_offset;
    EXPECT_EQ(voices[0].pos_frac, 0u);
    // The offset serves one note only; the next one starts from frame 0 unless it is set again.
    EXPECT_EQ(voices[0].start_offset, 0u);
    EXPECT_EQ(voices[0].direction, DIRECTION_FORWARD);
    EXPECT_EQ(voices[0].current_left, 0);
    EXPECT_EQ(voices[0].ramp_remaining, 0);
    EXPECT_EQ(voices[0].sample, &song->sample);
  }
}

// Unlike a trigger, a restart does not use the start offset: it goes to frame 0 rather than 8, and
// drops the offset.
TEST_F(VoiceUpdate, RestartRewindsThePosition) {
  voices[0].pos_int = 300;
  voices[0].pos_frac = 5;
  voices[0].start_offset = 8;
  Update(UPDATE_RESTART);
  EXPECT_EQ(voices[0].pos_int, 0u);
  EXPECT_EQ(voices[0].pos_frac, 0u);
  EXPECT_EQ(voices[0].start_offset, 0u);
}

TEST_F(VoiceUpdate, AChannelWithoutAVoiceWritesNoVoice) {
  channel->voice = nullptr;
  channel->period = 4608;
  // Asks for every kind of update at once, so each branch has to cope with the missing voice.
  Update(UPDATE_TRIGGER | UPDATE_VOLUME | UPDATE_PANNING | UPDATE_FREQUENCY | UPDATE_RESTART);
  EXPECT_EQ(channel->voice, nullptr);
  EXPECT_EQ(voices[0].sample, nullptr);
  EXPECT_EQ(voices[0].frequency, 0);
}

// Channel 3 plays a note on rows 0, 1 and 2; the instrument and a panning of
// 32 only on row 0.
class BankSwap : public ::testing::Test {
 protected:
  // Four channels, so that channel 3 sits on voice 3 and its partner is voice 3 + 32 = 35. The
  // sample loops, so the note of row 0 is still sounding when row 1 triggers the next.
  void SetUp() override {
    song = BuildSong(4, 64);
    CellAt(song, 0, 0, 3) = PatternCell{NOTE_C4, 1, 0, 8, 0x20};
    CellAt(song, 0, 1, 3) = PatternCell{NOTE_C4, 0, 0, 0, 0};
    CellAt(song, 0, 2, 3) = PatternCell{NOTE_C5, 0, 0, 0, 0};
    StartSong(song);
  }
  TestSong* song = nullptr;
};

TEST_F(BankSwap, NoteOnASoundingVoiceMovesToThePartnerAndBack) {
  RunTicks(song, 4);
  // Stops the test if the first note is on another voice, since the values planted below would
  // then prove nothing.
  ASSERT_EQ(channels[3].voice, &voices[3]);
  EXPECT_EQ(voices[3].sample, &song->sample);
  // As if the mixer had played part of the note.
  voices[3].pos_int = 500;
  // Nonzero levels tell the two voices apart later: the old one must keep them, and the new one
  // must start from 0.
  voices[3].current_left = 32 * 256;
  voices[3].current_right = 95 * 256;

  RunTicks(song, 4);
  ASSERT_EQ(channels[3].voice, &voices[35]);
  // The voice's settings are copied to the partner, but the index must remain its own.
  EXPECT_EQ(voices[35].index, 35);
  EXPECT_EQ(voices[35].sample, &song->sample);
  EXPECT_EQ(voices[35].pos_int, 0u);
  EXPECT_EQ(voices[35].current_left, 0);
  EXPECT_EQ(voices[35].current_right, 0);
  // No instrument on row 1, so no panning update: the copied panning stays.
  EXPECT_EQ(voices[35].panning, 32);
  // Without this check the split below could hold trivially as 0 = 0.
  EXPECT_GT(voices[35].volume, 0);
  EXPECT_EQ(voices[35].volume_left, voices[35].volume * 32 / 255);
  // The old voice plays out towards silence from where it was.
  EXPECT_EQ(voices[3].index, 3);
  // The sample and position have to stay, or there would be nothing left to play while the level
  // goes down. Only the target volumes drop to 0; the current levels above them are untouched.
  EXPECT_EQ(voices[3].sample, &song->sample);
  EXPECT_EQ(voices[3].pos_int, 500u);
  EXPECT_EQ(voices[3].current_left, 32 * 256);
  EXPECT_EQ(voices[3].current_right, 95 * 256);
  EXPECT_EQ(voices[3].volume, 0);
  EXPECT_EQ(voices[3].volume_mirror, 0);
  EXPECT_EQ(voices[3].volume_left, 0);
  EXPECT_EQ(voices[3].volume_right, 0);

  // Row 2 plays NOTE_C5, period 3840, so 16726 Hz on voice 3 proves that the note went back to the
  // first bank. Voice 35 is now the one told to fall silent.
  RunTicks(song, 4);
  EXPECT_EQ(channels[3].voice, &voices[3]);
  EXPECT_EQ(voices[3].index, 3);
  EXPECT_EQ(voices[3].frequency, 16726);
  EXPECT_EQ(voices[35].volume_left, 0);
}

// The move to the partner is there to let a sounding note die away. With no sample in the voice
// there is nothing to fade, so the note stays on voice 3 and voice 35 remains unused.
TEST_F(BankSwap, AnIdleVoiceIsReused) {
  RunTicks(song, 4);
  voices[3].sample = nullptr;  // the mixer ran out of a sample without a loop
  RunTicks(song, 4);
  EXPECT_EQ(channels[3].voice, &voices[3]);
  EXPECT_EQ(voices[3].sample, &song->sample);
  EXPECT_EQ(voices[35].sample, nullptr);
}

// A second note played over a sounding one, and the voice the channel should own afterwards. The
// voice tells whether the sample was triggered: a trigger moves to the partner, while a slide to
// the new pitch stays on voice 0.
struct PortaNoteCase {
  const char* name;
  PatternCell second_row;
  int expected_voice;
};

class PortaNoteTest : public ::testing::TestWithParam<PortaNoteCase> {};

TEST_P(PortaNoteTest, OnlyAPlainNoteRestartsTheSample) {
  TestSong* song = BuildSong(1, 64);
  CellAt(song, 0, 0, 0) = PatternCell{NOTE_C4, 1, 0, 0, 0};
  CellAt(song, 0, 1, 0) = GetParam().second_row;
  StartSong(song);
  // Four ticks of row 0 and the first of row 1, where the second note is taken.
  RunTicks(song, 5);
  EXPECT_EQ(channels[0].voice, &voices[GetParam().expected_voice]);
}

// Tone portamento must be recognised both as effect 3 and in the volume column, here as 0xF5;
// missing either would restart the sample on voice 32.
INSTANTIATE_TEST_SUITE_P(
    Notes, PortaNoteTest,
    ::testing::Values(PortaNoteCase{"PlainNote", {NOTE_C5, 0, 0, 0, 0}, VOICE_BANK_OFFSET},
                      PortaNoteCase{"TonePortaEffect", {NOTE_C5, 0, 0, 3, 0x10}, 0},
                      PortaNoteCase{"TonePortaVolumeColumn", {NOTE_C5, 0, 0xF5, 0, 0}, 0}),
    CaseName<PortaNoteCase>);

}  // namespace
