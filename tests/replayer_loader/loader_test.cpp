// The XM loader on well-formed files: header fields, pattern decoding, sample
// conversion and loops, envelopes, instruments without samples, the sample
// data callback, the layouts real trackers write, and refusals that leave
// nothing allocated. Fixtures come from the XM writer. Test code.
#include <gtest/gtest.h>

#include "replayer/module.h"
#include "replayer/tick_engine.h"
#include "replayer/tracker/tracker_engine.h"
#include "replayer/xm_loader.h"
#include "tests/replayer_loader/byte_stream.h"
#include "tests/replayer_loader/counting_memory.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

// Writes small songs with WriteXm, loads the bytes through LoadBytes and compares the resulting
// Module with the song. The builders here make samples and instruments and SmallSong the common
// base; a test alters the song before writing it, or patches and splices the written bytes at
// offsets from XmFileLayout. Loaded owns a loaded module and checks on the way in and out that the
// stream is closed and the blocks are returned. The memory counters and callback_calls are global,
// so the tests that depend on them reset them first.
XmSample Sample8(std::vector<int8_t> frames) {
  XmSample sample;
  sample.frames8 = std::move(frames);
  return sample;
}

// sixteen_bit selects the vector that is written: frames here, frames8 by default.
XmSample Sample16(std::vector<int16_t> frames) {
  XmSample sample;
  sample.sixteen_bit = true;
  sample.frames = std::move(frames);
  return sample;
}

XmInstrument InstrumentWith(std::vector<XmSample> samples) {
  XmInstrument instrument;
  instrument.samples = std::move(samples);
  return instrument;
}

// Two channels, one pattern of four rows, one instrument with one sample.
XmSong SmallSong() {
  XmSong song;
  song.channels = 2;
  song.tempo = 6;
  song.bpm = 125;
  // Valid because there are two orders; a restart position of 2 would be loaded as 0.
  song.restart_position = 1;
  song.orders = {0, 0};
  XmPattern pattern;
  pattern.rows = 4;
  pattern.cells.resize(8);
  pattern.cells[0] = {49, 1, 0x30, 0x0A, 0x0F};
  pattern.cells[3] = {97, 0, 0, 0, 0};
  song.patterns = {pattern};
  song.instruments = {InstrumentWith({Sample8({1, 2, 3, 4})})};
  return song;
}

// Loads, checks that the stream was closed, and frees on scope exit.
struct Loaded {
  // The file may be a temporary, as in Loaded(WriteXm(song)): its bytes are read only during
  // construction, and a stream still open afterwards would hold a dangling address.
  explicit Loaded(const std::vector<uint8_t>& file, SampleDataCallback callback = nullptr)
      : blocks_before(memory_live_blocks), module(LoadBytes(file, callback)) {
    EXPECT_EQ(0, byte_streams_open);
    // A refused file gives the destructor nothing to free, so the block count must be back to its
    // old value already.
    if (module == nullptr) {
      EXPECT_EQ(blocks_before, memory_live_blocks) << "a refused file leaked";
    }
  }
  ~Loaded() {
    if (module != nullptr) {
      FreeModule(module);
      EXPECT_EQ(blocks_before, memory_live_blocks) << "FreeModule left blocks behind";
    }
  }
  // Must stay declared before module. Members are initialised in declaration order, and the count
  // has to be taken before LoadBytes allocates.
  int64_t blocks_before;
  Module* module;
};

const Sample* SampleOf(const Module* module, int instrument, int slot) {
  return module->instruments[instrument].samples[slot];
}

TEST(XmLoader, ReadsTheHeader) {
  const Loaded loaded(WriteXm(SmallSong()));
  const Module* m = loaded.module;
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(2, m->song_length);
  EXPECT_EQ(1, m->restart_position);
  EXPECT_EQ(2, m->channel_count);
  EXPECT_EQ(1, m->instrument_count);
  EXPECT_EQ(LINEAR_FREQUENCIES, m->module_flags);
  EXPECT_EQ(6, m->default_speed);
  EXPECT_EQ(125, m->default_bpm);
  EXPECT_EQ(1, m->patterns_used);
  EXPECT_EQ(1, m->pattern_slots);
  EXPECT_EQ(64, m->initial_global_volume);
  EXPECT_EQ(&TrackerTick, m->tick_handler);  // not the built-in song
  EXPECT_EQ(nullptr, m->sample_data_callback);
  EXPECT_EQ(0, m->global_volume);  // playback fields wait for the start
  EXPECT_EQ(0, m->speed);
}

TEST(XmLoader, RefusesWhatIsNotAnXmFile) {
  std::vector<uint8_t> file = WriteXm(SmallSong());
  // The last of the 17 bytes that identify an XM file, so a comparison one byte short would let
  // this file through.
  file[16] = '_';
  EXPECT_EQ(nullptr, Loaded(file).module);
  // The name is the vector's address and not null even for an empty vector, so the stream opens
  // and the refusal comes from the first read returning nothing.
  EXPECT_EQ(nullptr, Loaded(std::vector<uint8_t>{}).module);
}

TEST(XmLoader, DecodesPackedAndPlainCells) {
  XmSong song = SmallSong();
  XmPattern plain = song.patterns[0];
  // Each cell is written as five plain bytes, so the same notes reach the loader in both encodings
  // and the loop below can expect the same cells from both patterns.
  plain.pack = false;
  plain.cells[1] = {0, 2, 0x20, 0x0C, 0x30};  // leading 0x00 without the flag: four more bytes
  song.patterns.push_back(plain);
  song.orders = {0, 1};
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  for (int p = 0; p < 2; ++p) {
    const Pattern& pattern = loaded.module->patterns[p];
    ASSERT_EQ(4, pattern.row_count);
    const PatternCell& first = pattern.cells[0];
    EXPECT_EQ(49, first.note);
    EXPECT_EQ(1, first.instrument);
    EXPECT_EQ(0x30, first.volume_command);
    EXPECT_EQ(0x0A, first.effect);
    EXPECT_EQ(0x0F, first.effect_param);
    EXPECT_EQ(NOTE_KEY_OFF, pattern.cells[3].note);  // row 1, channel 1: the file's 97
    EXPECT_EQ(0, pattern.cells[7].note);
  }
  const PatternCell& plain_cell = loaded.module->patterns[1].cells[1];
  EXPECT_EQ(0, plain_cell.note);
  EXPECT_EQ(2, plain_cell.instrument);
  EXPECT_EQ(0x30, plain_cell.effect_param);
}

TEST(XmLoader, FlagByteWithoutFieldsIsOneEmptyCell) {
  XmSong song = SmallSong();
  XmFileLayout layout;
  std::vector<uint8_t> file = WriteXm(song, &layout);
  // Eight cells: 0x80 for the first, then a note-only cell, then six 0x80.
  const size_t data = layout.pattern_offsets[0] + 9;
  // Bit 7 marks a flag byte and bit 0 says that a note follows, so 0x81 takes one more byte and
  // 0x80 takes none: 1 + 2 + 6 = 9 bytes for eight cells.
  const std::vector<uint8_t> packed = {0x80, 0x81, 12, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  std::vector<uint8_t> rebuilt(file.begin(), file.begin() + static_cast<ptrdiff_t>(data));
  rebuilt.insert(rebuilt.end(), packed.begin(), packed.end());
  rebuilt.insert(rebuilt.end(), file.begin() + static_cast<ptrdiff_t>(layout.instrument_offsets[0]), file.end());
  // The packed size tells the loader where the next piece starts, so it has to match the nine
  // spliced bytes or the instrument would be read from the wrong place.
  PatchU16(rebuilt, layout.pattern_offsets[0] + 7, static_cast<uint16_t>(packed.size()));
  const Loaded loaded(rebuilt);
  ASSERT_NE(nullptr, loaded.module);
  const PatternCell* cells = loaded.module->patterns[0].cells;
  EXPECT_EQ(0, cells[0].note);
  EXPECT_EQ(12, cells[1].note);
  EXPECT_EQ(0, cells[1].instrument);
  EXPECT_EQ(4u, SampleOf(loaded.module, 0, 0)->length);  // the instrument after it is intact
}

// The first pair is written to the file, the second is expected in the module.
struct CellCase {
  uint8_t note, instrument;
  uint8_t stored_note, stored_instrument;
};

TEST(XmLoader, NormalisesNotesAndInstruments) {
  // 96 is the highest note here that is kept; 97 and 255 both become NOTE_KEY_OFF, while 98 and
  // 254 become no note. Instrument 128 is kept, 129 and 255 become 0. Each field is judged alone,
  // so note 254 does not cost the cell its instrument 1.
  const CellCase cases[] = {
      {96, 128, 96, 128}, {97, 129, NOTE_KEY_OFF, 0}, {98, 255, 0, 0}, {254, 1, 0, 1}, {255, 0, NOTE_KEY_OFF, 0},
  };
  XmSong song = SmallSong();
  song.patterns[0].cells.assign(8, XmCell{});
  for (size_t i = 0; i < std::size(cases); ++i) {
    song.patterns[0].cells[i] = {cases[i].note, cases[i].instrument, 0, 0, 1};
  }
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].stored_note, loaded.module->patterns[0].cells[i].note) << "note " << int(cases[i].note);
    EXPECT_EQ(cases[i].stored_instrument, loaded.module->patterns[0].cells[i].instrument);
  }
}

TEST(XmLoader, OrderTableNamesPatternsTheFileLacks) {
  XmSong song = SmallSong();
  song.patterns.push_back(song.patterns[0]);
  song.orders = {0, 5, 1};
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  // The highest order entry plus one, 5 + 1, although the file holds only patterns 0 and 1. Slots
  // 2 to 5 are filled with empty 64-row patterns so that any order can be played.
  EXPECT_EQ(6, loaded.module->patterns_used);
  ASSERT_EQ(6, loaded.module->pattern_slots);
  for (int p = 2; p < 6; ++p) {
    const Pattern& pattern = loaded.module->patterns[p];
    ASSERT_EQ(64, pattern.row_count);
    ASSERT_NE(nullptr, pattern.cells);
    for (int i = 0; i < 64 * 2; ++i) EXPECT_EQ(0, pattern.cells[i].note);
  }
}

TEST(XmLoader, MorePatternsThanOrdersAreAllKept) {
  XmSong song = SmallSong();
  song.patterns.resize(3, song.patterns[0]);
  song.patterns[2].rows = 256;
  song.orders = {0};
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  // patterns_used follows the orders and is 0 + 1 here, while pattern_slots also covers patterns
  // that no order names.
  EXPECT_EQ(1, loaded.module->patterns_used);
  EXPECT_EQ(3, loaded.module->pattern_slots);
  EXPECT_EQ(256, loaded.module->patterns[2].row_count);
}

TEST(XmLoader, EmptyPatternDataLeavesCellsEmpty) {
  XmSong song = SmallSong();
  song.patterns[0].cells.assign(8, XmCell{});
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  // Cells exist even when the pattern holds nothing, so code that indexes them needs no null test.
  ASSERT_NE(nullptr, loaded.module->patterns[0].cells);
  EXPECT_EQ(0, loaded.module->patterns[0].cells[0].effect);
}

TEST(XmLoader, EightBitDeltasWidenToSixteenBits) {
  XmSong song = SmallSong();
  // The file stores differences, here modulo 256: from -128 to 127 is 255, stored as -1, and only
  // a sum that wraps in 8 bits gets back to 127. Widening multiplies by 256 afterwards, so 127
  // becomes 32512 and not 32767.
  song.instruments = {InstrumentWith({Sample8({1, 2, 3}), Sample8({-128, 127, 0})})};
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  const Sample* sample = SampleOf(loaded.module, 0, 0);
  ASSERT_EQ(3u, sample->length);
  EXPECT_EQ(16, sample->bits);
  EXPECT_EQ(256, sample->data[0]);
  EXPECT_EQ(512, sample->data[1]);
  EXPECT_EQ(768, sample->data[2]);
  // Eight guard frames follow the data, and without a loop all of them are 0.
  for (int k = 3; k < 3 + 8; ++k) EXPECT_EQ(0, sample->data[k]);
  const Sample* extremes = SampleOf(loaded.module, 0, 1);
  EXPECT_EQ(-32768, extremes->data[0]);
  EXPECT_EQ(32512, extremes->data[1]);
  EXPECT_EQ(0, extremes->data[2]);
}

TEST(XmLoader, SixteenBitDeltasWrapModulo65536) {
  XmSong song = SmallSong();
  // From 32767 to -32768 is -65535, which is stored as 1. Adding 1 to 32767 must therefore wrap in
  // 16 bits; a sum kept wider or saturated would give another frame.
  song.instruments = {InstrumentWith({Sample16({32767, -32768, 0, -1})})};
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  const Sample* sample = SampleOf(loaded.module, 0, 0);
  ASSERT_EQ(4u, sample->length);
  EXPECT_EQ(32767, sample->data[0]);
  EXPECT_EQ(-32768, sample->data[1]);
  EXPECT_EQ(0, sample->data[2]);
  EXPECT_EQ(-1, sample->data[3]);
}

// The frame at the loop's end is overwritten with the one played next. For a forward loop that is
// the loop start. For ping-pong it is the loop's last frame again: start 1 and length 4 end at 5,
// so guard_from is 4. An unusable loop becomes LOOP_NONE with a range over the whole sample.
struct LoopCase {
  const char* what;
  bool sixteen_bit;
  uint8_t loop_type;
  uint32_t frames, loop_start, loop_length;  // as written, in frames
  uint8_t kind;
  int32_t start, length;  // as loaded
  int32_t guard_from;  // frame copied to the guard, -1 none
};

TEST(XmLoader, LoopsAndGuardFrames) {
  const LoopCase cases[] = {
      {"16-bit forward, 10 bytes", true, 1, 5, 2, 2, LOOP_FORWARD, 2, 2, 2},
      {"both type bits play ping-pong", false, 3, 6, 1, 4, LOOP_PINGPONG, 1, 4, 4},
      {"loop bit with empty loop", false, 1, 6, 3, 0, LOOP_NONE, 0, 6, -1},
      {"no loop covers the sample", true, 0, 6, 2, 2, LOOP_NONE, 0, 6, -1},
      {"forward loop to the very end", false, 1, 6, 2, 4, LOOP_FORWARD, 2, 4, 2},
      {"loop end past the sample is cut", false, 1, 6, 2, 100, LOOP_FORWARD, 2, 4, 2},
      {"16-bit ping-pong past the end", true, 2, 6, 4, 9, LOOP_PINGPONG, 4, 2, 5},
      {"loop start past the sample", false, 1, 6, 6, 3, LOOP_NONE, 0, 6, -1},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.what);
    XmSample written;
    written.sixteen_bit = c.sixteen_bit;
    // Both vectors are filled and sixteen_bit picks one. All values differ, so a guard copied from
    // the wrong frame shows, and with at most 6 frames the largest, 6000 and 60, fit their types.
    for (uint32_t k = 0; k < c.frames; ++k) {
      written.frames.push_back(static_cast<int16_t>(1000 * (k + 1)));
      written.frames8.push_back(static_cast<int8_t>(10 * (k + 1)));
    }
    written.loop_type = c.loop_type;
    written.loop_start = c.loop_start;
    written.loop_length = c.loop_length;
    XmSong song = SmallSong();
    song.instruments = {InstrumentWith({written})};
    const Loaded loaded(WriteXm(song));
    ASSERT_NE(nullptr, loaded.module);
    const Sample* sample = SampleOf(loaded.module, 0, 0);
    EXPECT_EQ(c.frames, sample->length);
    EXPECT_EQ(c.kind, sample->loop_kind);
    EXPECT_EQ(c.start, sample->loop_start);
    EXPECT_EQ(c.length, sample->loop_length);
    // The guard sits at the loop's end, which may be inside the sample: in the first case it
    // replaces frame 4 of 5. The assertion keeps the index within the data before it is used.
    const int32_t end = sample->loop_start + sample->loop_length;
    ASSERT_LE(end, static_cast<int32_t>(sample->length));
    if (c.guard_from >= 0) {
      EXPECT_EQ(sample->data[c.guard_from], sample->data[end]);
    } else {
      EXPECT_EQ(0, sample->data[sample->length]);
    }
    // Starts one past the length because a loop that runs to the very end puts its guard at
    // data[length].
    for (uint32_t k = sample->length + 1; k < sample->length + 8; ++k) EXPECT_EQ(0, sample->data[k]);
  }
}

TEST(XmLoader, SampleHeaderFields) {
  XmSample written = Sample8({5});
  written.volume = 40;
  written.finetune = -16;
  written.panning = 200;
  written.relative_note = -12;
  XmSong song = SmallSong();
  // A sample without frames still gets a Sample of its own with null data; the shared
  // silent_sample stands only in slots beyond the sample count.
  song.instruments = {InstrumentWith({written, Sample8({})})};
  song.instruments[0].sample_map[10] = 1;
  // The map is kept as written even where it names a slot without a sample. Note 11 leads to slot
  // 7, which holds silent_sample, so the lookup still finds a valid pointer.
  song.instruments[0].sample_map[11] = 7;
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  const Instrument& instrument = loaded.module->instruments[0];
  EXPECT_EQ(2, instrument.sample_count);
  const Sample* sample = instrument.samples[0];
  EXPECT_EQ(40, sample->volume);
  EXPECT_EQ(-16, sample->finetune);
  EXPECT_EQ(200u, sample->panning);
  EXPECT_EQ(-12, sample->relative_note);
  const Sample* empty = instrument.samples[1];
  EXPECT_NE(&silent_sample, empty);
  EXPECT_EQ(0u, empty->length);
  EXPECT_EQ(nullptr, empty->data);
  for (int slot = 2; slot < MAX_INSTRUMENT_SAMPLES; ++slot) EXPECT_EQ(&silent_sample, instrument.samples[slot]);
  EXPECT_EQ(1, instrument.sample_map[10]);
  EXPECT_EQ(7, instrument.sample_map[11]);
}

TEST(XmLoader, EnvelopesFadeoutAndVibrato) {
  XmSong song = SmallSong();
  XmInstrument& instrument = song.instruments[0];
  instrument.volume_envelope.points = {{0, 64}, {10, 32}, {20, 0}};
  instrument.volume_envelope.sustain_point = 1;
  instrument.volume_envelope.loop_start_point = 0;
  instrument.volume_envelope.loop_end_point = 2;
  instrument.volume_envelope.flags = ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP;
  // A single point leaves nothing to interpolate between, so ENVELOPE_ON is expected to be
  // cleared.
  instrument.panning_envelope.points = {{0, 32}};
  instrument.panning_envelope.flags = ENVELOPE_ON;
  instrument.fadeout = 0x9000;
  instrument.vibrato_type = 1;
  instrument.vibrato_rate = 9;
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  const Instrument& loaded_instrument = loaded.module->instruments[0];
  EXPECT_EQ(3, loaded_instrument.volume_point_count);
  EXPECT_EQ(10, loaded_instrument.volume_points[1].x);
  EXPECT_EQ(32, loaded_instrument.volume_points[1].y);
  EXPECT_EQ(1, loaded_instrument.volume_sustain_point);
  EXPECT_EQ(2, loaded_instrument.volume_loop_end_point);
  EXPECT_EQ(ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP, loaded_instrument.volume_envelope_flags);
  EXPECT_EQ(0, loaded_instrument.panning_envelope_flags);  // one point: off
  EXPECT_EQ(0x2000, loaded_instrument.fadeout);  // twice 0x9000, in 16 bits
  EXPECT_EQ(1, loaded_instrument.auto_vibrato_type);
  EXPECT_EQ(9, loaded_instrument.auto_vibrato_rate);
}

TEST(XmLoader, InstrumentsWithoutSamplesConsumeTheirHeader) {
  XmSong song = SmallSong();
  XmInstrument silent;
  // The two empty instruments differ in header size, so the loader must advance by the declared
  // size. A wrong step would show in the third instrument, which is why its sample is checked.
  silent.header_size = 263;  // what several trackers write for an empty instrument
  XmInstrument short_silent;  // 29 bytes
  song.instruments = {silent, short_silent, InstrumentWith({Sample8({9, 9})})};
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(0, loaded.module->instruments[i].sample_count);
    for (int slot = 0; slot < MAX_INSTRUMENT_SAMPLES; ++slot) {
      EXPECT_EQ(&silent_sample, loaded.module->instruments[i].samples[slot]);
    }
  }
  const Sample* after = SampleOf(loaded.module, 2, 0);
  ASSERT_EQ(2u, after->length);
  EXPECT_EQ(9 * 256, after->data[0]);
}

TEST(XmLoader, LongerHeadersOfOtherTrackersAreSkipped) {
  XmSong song = SmallSong();
  // Each kind of header in this song is made longer than the fields the loader knows, such as 13
  // bytes for a pattern instead of 9 and 52 for a sample instead of 40. What follows each of them
  // is found only by its declared length.
  song.header_size = 300;
  song.patterns.push_back(song.patterns[0]);
  song.patterns[0].header_length = 13;
  song.instruments = {InstrumentWith({Sample8({1, 2}), Sample16({7, 8})}), InstrumentWith({Sample8({3})})};
  song.instruments[0].header_size = 320;
  song.instruments[0].sample_header_size = 52;
  const Loaded loaded(WriteXm(song));
  ASSERT_NE(nullptr, loaded.module);
  EXPECT_EQ(49, loaded.module->patterns[0].cells[0].note);
  EXPECT_EQ(49, loaded.module->patterns[1].cells[0].note);
  EXPECT_EQ(512, SampleOf(loaded.module, 0, 0)->data[1]);
  EXPECT_EQ(8, SampleOf(loaded.module, 0, 1)->data[1]);
  EXPECT_EQ(3 * 256, SampleOf(loaded.module, 1, 0)->data[0]);
}

TEST(XmLoader, PackedSizeBoundsEachPattern) {
  // Packed data with three stray bytes after the last cell, and a pattern
  // whose data stop early: the following pieces are still found.
  XmSong song = SmallSong();
  song.patterns.push_back(song.patterns[0]);
  XmFileLayout layout;
  const std::vector<uint8_t> file = WriteXm(song, &layout);
  const size_t first_data = layout.pattern_offsets[0] + 9;
  const uint16_t first_size = static_cast<uint16_t>(file[layout.pattern_offsets[0] + 7] |
                                                    (file[layout.pattern_offsets[0] + 8] << 8));
  std::vector<uint8_t> rebuilt(file.begin(), file.begin() + static_cast<ptrdiff_t>(first_data + first_size));
  rebuilt.insert(rebuilt.end(), {0x9F, 0x9F, 0x9F});
  // The stray bytes are counted in the packed size. They look like flag bytes announcing five
  // fields each, but all eight cells are filled by then and they must be skipped.
  PatchU16(rebuilt, layout.pattern_offsets[0] + 7, static_cast<uint16_t>(first_size + 3));
  // The second pattern now starts three bytes later than the layout says, so its own offset is
  // taken from the rebuilt file.
  const size_t second = rebuilt.size();
  rebuilt.insert(rebuilt.end(), file.begin() + static_cast<ptrdiff_t>(layout.pattern_offsets[1]),
                 file.begin() + static_cast<ptrdiff_t>(layout.pattern_offsets[1] + 9 + 5));
  PatchU16(rebuilt, second + 7, 5);  // only the first cell
  rebuilt.insert(rebuilt.end(), file.begin() + static_cast<ptrdiff_t>(layout.instrument_offsets[0]), file.end());
  const Loaded loaded(rebuilt);
  ASSERT_NE(nullptr, loaded.module);
  EXPECT_EQ(NOTE_KEY_OFF, loaded.module->patterns[0].cells[3].note);
  EXPECT_EQ(49, loaded.module->patterns[1].cells[0].note);
  EXPECT_EQ(0, loaded.module->patterns[1].cells[3].note);
  EXPECT_EQ(4u, SampleOf(loaded.module, 0, 0)->length);
}

struct CallbackCall {
  int32_t bytes, bits, instrument, sample;
};
// Global because the callback has no parameter through which a test could pass its own storage.
std::vector<CallbackCall> callback_calls;

void SupplySamples(void* destination, int32_t byte_count, int32_t bits, int32_t instrument, int32_t sample) {
  callback_calls.push_back({byte_count, bits, instrument, sample});
  uint8_t* bytes = static_cast<uint8_t*>(destination);
  // Bytes 1, 2, 3 and so on, so the first 16-bit frame is 0x0201 in little-endian order.
  for (int32_t i = 0; i < byte_count; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
}

TEST(XmLoader, SampleDataCallbackSuppliesUndecodedData) {
  callback_calls.clear();
  XmSong song = SmallSong();
  song.instruments = {InstrumentWith({Sample8({50, 50, 50}), Sample16({9, 9})}), InstrumentWith({Sample8({1})})};
  const Loaded loaded(WriteXm(song), SupplySamples);
  ASSERT_NE(nullptr, loaded.module);
  EXPECT_EQ(&SupplySamples, loaded.module->sample_data_callback);
  ASSERT_EQ(3u, callback_calls.size());
  EXPECT_EQ(3, callback_calls[0].bytes);
  EXPECT_EQ(8, callback_calls[0].bits);
  EXPECT_EQ(4, callback_calls[1].bytes);
  EXPECT_EQ(16, callback_calls[1].bits);
  EXPECT_EQ(1, callback_calls[1].sample);
  EXPECT_EQ(1, callback_calls[2].instrument);
  EXPECT_EQ(0, callback_calls[2].sample);
  // Delta decoding would add up 1, 2 and 3 and give 6 * 256 in frame 2.
  const Sample* eight = SampleOf(loaded.module, 0, 0);
  EXPECT_EQ(1 * 256, eight->data[0]);  // widened, not delta-decoded
  EXPECT_EQ(3 * 256, eight->data[2]);
  EXPECT_EQ(0x0201, SampleOf(loaded.module, 0, 1)->data[0]);
}

TEST(XmLoader, TooManySamplesIsRefused) {
  XmSong song = SmallSong();
  // One more than the 16 samples an instrument can hold. The faulty instrument comes second, so
  // the first is already loaded when the file is refused and Loaded sees whether it was freed.
  song.instruments.push_back(InstrumentWith(std::vector<XmSample>(17, Sample8({1}))));
  EXPECT_EQ(nullptr, Loaded(WriteXm(song)).module);
  song.instruments[1].samples.resize(16);
  EXPECT_NE(nullptr, Loaded(WriteXm(song)).module);
}

TEST(XmLoader, EveryFailedAllocationIsCleanedUp) {
  XmSong song = SmallSong();
  // Order 2 makes the loader create patterns 1 and 2, which the file lacks, so the allocations for
  // those are made to fail as well.
  song.orders = {0, 2};
  song.instruments.push_back(InstrumentWith({Sample8({1, 2}), Sample16({3, 4, 5})}));
  song.instruments.push_back(XmInstrument{});
  const std::vector<uint8_t> file = WriteXm(song);
  ResetMemoryCounts();
  { const Loaded whole(file); }
  // Frees are not counted, so this is the number of requests one whole load makes, and the indices
  // 0 to allocations - 1 reach each of them once.
  const int64_t allocations = memory_allocations;
  ASSERT_GT(allocations, 10);
  for (int64_t failing = 0; failing < allocations; ++failing) {
    // Has to come before memory_fail_at is set, since it puts that back to -1. It also restarts
    // the request index at 0, so failing counts from the start of this load.
    ResetMemoryCounts();
    memory_fail_at = failing;
    const int64_t before = memory_live_blocks;
    Module* module = LoadBytes(file);
    EXPECT_EQ(nullptr, module) << "allocation " << failing;
    EXPECT_EQ(before, memory_live_blocks) << "allocation " << failing;
    EXPECT_EQ(0, byte_streams_open);
  }
  // Leaves no failing index behind for the tests that run next.
  ResetMemoryCounts();
}

TEST(XmLoader, FreeModuleOfNullIsFalse) { EXPECT_FALSE(FreeModule(nullptr)); }

}  // namespace
