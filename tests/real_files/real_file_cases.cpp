// The real-file layouts (see real_file_cases.h). Test code, one thread.
#include "tests/real_files/real_file_cases.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Generates a small deterministic song and a table of edits that turn it into other file layouts.
// The helpers make samples, instruments and patterns from plain arithmetic, and PlainSong joins
// them. For each table entry the real-file test edits a fresh PlainSong, writes and loads it, and
// runs the entry's check on the module. An entry marked true must also render exactly like the
// unedited song, so its edit may change only headers, packing or parts that no order or cell
// reaches.
XmSample Sample8(int frames, uint8_t loop_type) {
  XmSample sample;
  // The values run from -100 to 99, so they fit in int8_t: frame 0 gives -100, frame 3 gives 111 -
  // 100 = 11.
  for (int k = 0; k < frames; ++k) sample.frames8.push_back(static_cast<int8_t>((k * 37) % 200 - 100));
  sample.loop_type = loop_type;
  sample.loop_start = static_cast<uint32_t>(frames / 4);
  sample.loop_length = static_cast<uint32_t>(frames / 2);
  return sample;
}

XmSample Sample16(int frames, uint8_t loop_type) {
  XmSample sample;
  sample.sixteen_bit = true;
  // A ramp repeated every 50 frames, from -30000 up to 49 * 1200 - 30000 = 28800, which stays
  // within int16_t.
  for (int k = 0; k < frames; ++k) sample.frames.push_back(static_cast<int16_t>((k % 50) * 1200 - 30000));
  sample.loop_type = loop_type;
  sample.loop_start = static_cast<uint32_t>(frames / 3);
  sample.loop_length = static_cast<uint32_t>(frames / 3);
  return sample;
}

XmInstrument InstrumentOf(std::vector<XmSample> samples) {
  XmInstrument instrument;
  instrument.samples = std::move(samples);
  for (int note = 0; note < 96; ++note) {
    // Splits the 96 notes evenly over the samples, and the result stays below the sample count.
    // With two samples, notes 0 to 47 get 0 and the rest 1. The size is read from the instrument
    // because the argument has been moved from.
    instrument.sample_map[note] = static_cast<uint8_t>(note * instrument.samples.size() / 96);
  }
  return instrument;
}

XmPattern PatternOf(int rows, int channels, int seed) {
  XmPattern pattern;
  pattern.rows = rows;
  pattern.cells.resize(static_cast<size_t>(rows * channels));
  for (int row = 0; row < rows; ++row) {
    for (int track = 0; track < channels; ++track) {
      // Fills one cell in three along diagonals; the seed shifts them, so patterns 0 and 1 of the
      // plain song differ.
      if ((row + track + seed) % 3 != 0) continue;
      XmCell& cell = pattern.cells[static_cast<size_t>(row * channels + track)];
      // Notes stay between 25 and 84, inside the 96 that the sample map covers.
      cell.note = static_cast<uint8_t>(25 + (row * 5 + track * 7 + seed) % 60);
      // Cells count instruments from 1, so only the first two are ever named and appended ones
      // stay unheard.
      cell.instrument = static_cast<uint8_t>(1 + (row + track) % 2);
      if (row % 4 == 1) cell.volume_command = 0x30;
      // Rows 5, 13 and so on also satisfy the test above, so they set the volume and slide it in
      // the same cell.
      if (row % 8 == 5) cell.effect = 0x0A, cell.effect_param = 0x02;  // volume slide
    }
  }
  return pattern;
}

}  // namespace

XmSong PlainSong() {
  XmSong song;
  song.channels = 4;
  song.orders = {0, 1, 0};
  // The cells form one flat array of rows times channels, so the channel count given here must
  // equal song.channels.
  song.patterns = {PatternOf(32, 4, 0), PatternOf(32, 4, 1)};
  XmInstrument first = InstrumentOf({Sample8(400, 1)});
  first.volume_envelope.points = {{0, 64}, {8, 40}, {30, 10}};
  first.volume_envelope.flags = 1;
  first.fadeout = 300;
  song.instruments = {first, InstrumentOf({Sample16(300, 2)})};
  return song;
}

namespace {

// Fills the check field where there is nothing to test, because calling an empty std::function
// throws.
void NoCheck(const Module&) {}

}  // namespace

const FileCase REAL_FILE_CASES[] = {
    {"module header of 300 bytes", [](XmSong& s) { s.header_size = 300; }, true, NoCheck},
    {"instrument headers of 243 and 300 bytes",
     [](XmSong& s) {
       s.instruments[0].header_size = 243;
       s.instruments[1].header_size = 300;
     },
     true, NoCheck},
    {"sample headers of 48 bytes",
     [](XmSong& s) {
       for (XmInstrument& instrument : s.instruments) instrument.sample_header_size = 48;
     },
     true, NoCheck},
    {"pattern headers of 13 bytes",
     [](XmSong& s) {
       for (XmPattern& pattern : s.patterns) pattern.header_length = 13;
     },
     true, NoCheck},
    {"unpacked cells",
     [](XmSong& s) {
       for (XmPattern& pattern : s.patterns) pattern.pack = false;
     },
     true, NoCheck},
    {"unused empty instruments with 29 and 263 byte headers",
     [](XmSong& s) {
       XmInstrument short_header, long_header;
       long_header.header_size = 263;
       s.instruments.push_back(short_header);
       s.instruments.push_back(long_header);
     },
     true,
     [](const Module& m) {
       ASSERT_EQ(m.instrument_count, 4);
       EXPECT_EQ(m.instruments[2].sample_count, 0);
       EXPECT_EQ(m.instruments[3].sample_count, 0);
       // Compares addresses: an instrument without samples must point at the shared silent sample.
       EXPECT_EQ(m.instruments[3].samples[0], &silent_sample);
     }},
    {"more patterns than orders, some never played",
     [](XmSong& s) {
       s.patterns.push_back(PatternOf(64, 4, 2));
       s.patterns.push_back(PatternOf(16, 4, 3));
       s.patterns.push_back(XmPattern{});
     },
     true,
     [](const Module& m) {
       EXPECT_EQ(m.patterns_used, 2);
       ASSERT_EQ(m.pattern_slots, 5);
       EXPECT_EQ(m.patterns[3].row_count, 16);
       EXPECT_EQ(m.patterns[4].row_count, 64);
     }},
    {"a 256-row pattern",
     [](XmSong& s) {
       // A row count narrowed to eight bits would turn 256 into 0.
       s.patterns[1] = PatternOf(256, 4, 5);
       s.tempo = 1;
     },
     false, [](const Module& m) { EXPECT_EQ(m.patterns[1].row_count, 256); }},
    {"1-row patterns",
     [](XmSong& s) {
       s.patterns = {PatternOf(1, 4, 0), PatternOf(1, 4, 1), PatternOf(1, 4, 2)};
       s.orders = {0, 1, 2, 1, 0, 2};
     },
     false, [](const Module& m) { EXPECT_EQ(m.patterns[2].row_count, 1); }},
    {"32 tracks",
     [](XmSong& s) {
       s.channels = 32;
       // The patterns are rebuilt along with the channel count, since their cells are laid out by
       // it.
       s.patterns = {PatternOf(32, 32, 0), PatternOf(48, 32, 1)};
     },
     false,
     [](const Module& m) {
       EXPECT_EQ(m.channel_count, 32);
       // The last cell of the pattern. It is empty because (47 + 31 + 1) % 3 is 1, so a wrong row
       // stride is likely to show here.
       EXPECT_EQ(m.patterns[1].cells[47 * 32 + 31].note, 0);
     }},
    {"16 samples to an instrument, 8- and 16-bit",
     [](XmSong& s) {
       std::vector<XmSample> samples;
       for (int j = 0; j < 16; ++j) {
         // Even slots are 8-bit and odd ones 16-bit, the loop types cycle through 0, 1 and 2, and
         // lengths run from 100 to 550 frames.
         samples.push_back(j % 2 == 0 ? Sample8(100 + 30 * j, static_cast<uint8_t>(j % 3))
                                      : Sample16(100 + 30 * j, static_cast<uint8_t>(j % 3)));
       }
       s.instruments[1] = InstrumentOf(samples);
     },
     false,
     [](const Module& m) {
       const Instrument& many = m.instruments[1];
       ASSERT_EQ(many.sample_count, 16);
       for (int j = 0; j < 16; ++j) {
         // The 8-bit samples are expected at 16 bits too, with their length still counted in
         // frames.
         EXPECT_EQ(many.samples[j]->bits, 16) << j;
         EXPECT_EQ(many.samples[j]->length, static_cast<uint32_t>(100 + 30 * j)) << j;
       }
       EXPECT_EQ(many.sample_map[95], 15);
     }},
    {"orders naming a pattern the file lacks",
     [](XmSong& s) { s.orders = {0, 3, 1}; }, false,
     [](const Module& m) {
       // The highest order is 3 while the file holds patterns 0 and 1, so slots 2 and 3 must both
       // exist as 64-row patterns.
       ASSERT_EQ(m.pattern_slots, 4);
       EXPECT_EQ(m.patterns[3].row_count, 64);
       EXPECT_EQ(m.patterns[2].row_count, 64);
     }},
    {"Amiga frequency table", [](XmSong& s) { s.flags = 0; }, false,
     [](const Module& m) { EXPECT_EQ(m.module_flags & 1, 0); }},
};
// Counted here because the header declares the array without a size, so sizeof would not compile
// there.
const int REAL_FILE_CASE_COUNT = static_cast<int>(sizeof REAL_FILE_CASES / sizeof REAL_FILE_CASES[0]);
