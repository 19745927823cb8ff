// The loader on malformed files: each broken field is refused or clamped as
// the loader documents, a file cut at any offset loads or is refused without
// leaking, and declared sizes larger than the file do not become allocations.
// Fixtures are written files with patched bytes. Test code.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include "replayer/module.h"
#include "replayer/xm_loader.h"
#include "tests/replayer_loader/byte_stream.h"
#include "tests/replayer_loader/counting_memory.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

// Two channels, two orders, one 4-row pattern, an instrument with a looping
// 16-bit sample and a volume envelope, and an empty instrument.
XmSong FixtureSong() {
  XmSong song;
  song.channels = 2;
  song.orders = {0, 0};
  XmPattern pattern;
  pattern.rows = 4;
  pattern.cells.resize(8);
  // Cells run row by row across the two channels: index 0 is row 0, channel 0, and index 5 is row
  // 2, channel 1. The first cell has all five fields set, so its note is the first byte after the
  // pattern header.
  pattern.cells[0] = {49, 1, 0x40, 0x04, 0x37};
  pattern.cells[5] = {25, 2, 0, 0x0D, 0};
  song.patterns = {pattern};
  XmInstrument instrument;
  XmSample sample;
  sample.sixteen_bit = true;
  sample.frames = {100, 200, 300, 400, 500, 600};
  sample.loop_type = 1;
  sample.loop_start = 2;
  sample.loop_length = 3;
  instrument.samples = {sample};
  instrument.volume_envelope.points = {{0, 64}, {4, 32}, {8, 0}};
  instrument.volume_envelope.flags = ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP;
  // With three points the valid indices are 0 to 2, so sustain 1 and loop end 2 both hold. Cutting
  // the envelope to two points then loses the loop but keeps the sustain.
  instrument.volume_envelope.sustain_point = 1;
  instrument.volume_envelope.loop_end_point = 2;
  // The empty instrument's 29-byte header follows the sample data, so a sample that declares too
  // much swallows it: 12 + 29 = 41 bytes.
  song.instruments = {instrument, XmInstrument{}};
  return song;
}

std::vector<uint8_t> FixtureFile(XmFileLayout* layout) { return WriteXm(FixtureSong(), layout); }

using Patch = std::function<void(std::vector<uint8_t>&, const XmFileLayout&)>;
using Check = std::function<void(const Module&)>;

// patch edits the written file in place; check looks at the module before it is freed.
struct HardeningCase {
  const char* what;
  Patch patch;
  Check check;  // empty: the file is refused
};

// Both helpers count from the first byte of a header, so offset 0 is the instrument's own size
// field here and the sample's length in SampleField, which has the loop start at 4 and the loop
// length at 8.
size_t InstrumentField(const XmFileLayout& layout, size_t offset) { return layout.instrument_offsets[0] + offset; }
size_t SampleField(const XmFileLayout& layout, size_t offset) { return layout.sample_header_offsets[0][0] + offset; }
// Offsets from the start of the instrument header. The points are pairs of 16-bit numbers, tick
// then value, so point i has its tick at VOLUME_POINTS + 4 * i and its value two bytes later.
constexpr size_t VOLUME_POINTS = 129, VOLUME_COUNT = 225, VOLUME_SUSTAIN = 227, VOLUME_LOOP_START = 228,
                 VOLUME_LOOP_END = 229, VOLUME_FLAGS = 233;

const Instrument& First(const Module& m) { return m.instruments[0]; }

// Literal offsets below 80 are fields of the file header, and the order table starts at 80. Some
// limits are tested from both sides: 32 channels load and 33 do not, song length 256 loads and 257
// does not.
const HardeningCase hardening_cases[] = {
    {"no channels", [](auto& f, auto&) { PatchU16(f, 68, 0); }, nullptr},
    {"33 channels", [](auto& f, auto&) { PatchU16(f, 68, 33); }, nullptr},
    {"32 channels are fine", [](auto& f, auto&) { PatchU16(f, 68, 32); },
     [](const Module& m) { EXPECT_EQ(32, m.channel_count); }},
    {"song length 0", [](auto& f, auto&) { PatchU16(f, 64, 0); }, nullptr},
    {"song length 257", [](auto& f, auto&) { PatchU16(f, 64, 257); }, nullptr},
    {"song length 256 is fine", [](auto& f, auto&) { PatchU16(f, 64, 256); },
     [](const Module& m) {
       EXPECT_EQ(256, m.song_length);
       EXPECT_EQ(1, m.patterns_used);
     }},
    {"257 patterns", [](auto& f, auto&) { PatchU16(f, 70, 257); }, nullptr},
    {"order names pattern 255", [](auto& f, auto&) { f[81] = 255; },
     [](const Module& m) {
       // Offset 81 is the second order. Naming pattern 255 takes slots 0 to 255, and those the
       // file has no data for get 64 empty rows.
       EXPECT_EQ(256, m.pattern_slots);
       EXPECT_EQ(64, m.patterns[255].row_count);
     }},
    {"pattern of 0 rows", [](auto& f, auto& l) { PatchU16(f, l.pattern_offsets[0] + 5, 0); }, nullptr},
    {"pattern of 257 rows", [](auto& f, auto& l) { PatchU16(f, l.pattern_offsets[0] + 5, 257); }, nullptr},
    {"restart past the song", [](auto& f, auto&) { PatchU16(f, 66, 2); },
     [](const Module& m) { EXPECT_EQ(0, m.restart_position); }},
    {"speed 0 and BPM 0", [](auto& f, auto&) { PatchU16(f, 76, 0), PatchU16(f, 78, 0); },
     [](const Module& m) {
       EXPECT_EQ(MIN_SPEED, m.default_speed);
       EXPECT_EQ(MIN_BPM, m.default_bpm);
     }},
    {"speed and BPM 65535", [](auto& f, auto&) { PatchU16(f, 76, 65535), PatchU16(f, 78, 65535); },
     [](const Module& m) {
       EXPECT_EQ(MAX_SPEED, m.default_speed);
       EXPECT_EQ(MAX_BPM, m.default_bpm);
     }},
    {"500 instruments in a short file", [](auto& f, auto&) { PatchU16(f, 72, 500); },
     [](const Module& m) {
       // The count is cut to the limit, and instruments past the end of the file come out without
       // samples instead of failing the load.
       EXPECT_EQ(MAX_INSTRUMENTS, m.instrument_count);
       EXPECT_EQ(0, m.instruments[127].sample_count);
     }},
    {"cell notes 98 and 200", [](auto& f, auto& l) { f[l.pattern_offsets[0] + 9] = 98, f[l.pattern_offsets[0] + 9 + 5 + 4] = 200; },
     [](const Module& m) {
       EXPECT_EQ(0, m.patterns[0].cells[0].note);
       EXPECT_EQ(1, m.patterns[0].cells[0].instrument);
     }},
    {"envelope of 200 points", [](auto& f, auto& l) { f[InstrumentField(l, VOLUME_COUNT)] = 200; },
     [](const Module& m) {
       // the points after the third are (0, 0): the tick goes back, so they end it
       EXPECT_EQ(3, First(m).volume_point_count);
     }},
    {"envelope of 13 rising points", [](auto& f, auto& l) {
       // Ticks 0, 4 and so on to 44 rise through all twelve stored points, so the tick check
       // passes them and only the limit on the count can bring 13 down.
       for (size_t i = 0; i < 12; ++i) PatchU16(f, InstrumentField(l, VOLUME_POINTS + 4 * i), static_cast<uint16_t>(4 * i));
       f[InstrumentField(l, VOLUME_COUNT)] = 13;
     },
     [](const Module& m) { EXPECT_EQ(MAX_ENVELOPE_POINTS, First(m).volume_point_count); }},
    {"envelope ticks going back", [](auto& f, auto& l) { PatchU16(f, InstrumentField(l, VOLUME_POINTS + 8), 2); },
     [](const Module& m) {
       // The third point's tick becomes 2, below the second's 4, so two points stay. Sustain point
       // 1 is still among them.
       EXPECT_EQ(2, First(m).volume_point_count);
       EXPECT_EQ(ENVELOPE_ON | ENVELOPE_SUSTAIN, First(m).volume_envelope_flags);  // loop end 2 is gone
     }},
    {"envelope values above 64", [](auto& f, auto& l) { PatchU16(f, InstrumentField(l, VOLUME_POINTS + 2), 0xFFFF); },
     [](const Module& m) { EXPECT_EQ(64, First(m).volume_points[0].y); }},
    {"sustain point past the points", [](auto& f, auto& l) { f[InstrumentField(l, VOLUME_SUSTAIN)] = 3; },
     [](const Module& m) { EXPECT_EQ(ENVELOPE_ON | ENVELOPE_LOOP, First(m).volume_envelope_flags); }},
    {"loop start past the points", [](auto& f, auto& l) { f[InstrumentField(l, VOLUME_LOOP_START)] = 3; },
     [](const Module& m) { EXPECT_EQ(ENVELOPE_ON | ENVELOPE_SUSTAIN, First(m).volume_envelope_flags); }},
    {"loop end past the points", [](auto& f, auto& l) { f[InstrumentField(l, VOLUME_LOOP_END)] = 12; },
     [](const Module& m) { EXPECT_EQ(ENVELOPE_ON | ENVELOPE_SUSTAIN, First(m).volume_envelope_flags); }},
    {"every flag bit on one point", [](auto& f, auto& l) { f[InstrumentField(l, VOLUME_COUNT)] = 1, f[InstrumentField(l, VOLUME_FLAGS)] = 0xFF; },
     [](const Module& m) { EXPECT_EQ(0, First(m).volume_envelope_flags); }},
    {"sample loop far past the end", [](auto& f, auto& l) { PatchU32(f, SampleField(l, 8), 0xFFFFFFFE); },
     [](const Module& m) {
       // In 32 bits 2 + 0xFFFFFFFE wraps to 0, which would pass for a loop end inside the sample.
       // The length has to be cut to the 6 - 2 = 4 frames left, and the guard frame after them
       // repeats the loop start.
       const Sample* s = First(m).samples[0];
       EXPECT_EQ(2, s->loop_start);
       EXPECT_EQ(4, s->loop_length);
       EXPECT_EQ(s->data[2], s->data[6]);
     }},
    {"sample loop start far past the end", [](auto& f, auto& l) { PatchU32(f, SampleField(l, 4), 0x80000000); },
     [](const Module& m) { EXPECT_EQ(LOOP_NONE, First(m).samples[0]->loop_kind); }},
    {"sample length far beyond the file", [](auto& f, auto& l) { PatchU32(f, SampleField(l, 0), 0xFFFFFFFF); },
     [](const Module& m) {
       // The 41 bytes left in the file make 20 whole frames and one byte over. The written frames
       // still come first, so frame 4 is 500, and the last instrument's header has been used up as
       // sample data.
       const Sample* s = First(m).samples[0];
       EXPECT_EQ(20u, s->length);  // its 12 bytes and the last instrument's 29
       EXPECT_EQ(500, s->data[4]);
       EXPECT_EQ(0, m.instruments[1].sample_count);
     }},
    {"instrument header size far beyond the file", [](auto& f, auto& l) { PatchU32(f, l.instrument_offsets[0], 0xFFFFFFF0); },
     [](const Module& m) {
       // The sample count lies in the part of the header that is still read, so it stays 1; the
       // sample header is then looked for past the end and yields no frames.
       EXPECT_EQ(1, First(m).sample_count);
       EXPECT_EQ(0u, First(m).samples[0]->length);
     }},
    {"sample header size far beyond the file", [](auto& f, auto& l) { PatchU32(f, InstrumentField(l, 29), 0x7FFFFFFF); },
     [](const Module& m) { EXPECT_EQ(0u, First(m).samples[0]->length); }},
    {"sample header size below 40", [](auto& f, auto& l) { PatchU32(f, InstrumentField(l, 29), 7); },
     [](const Module& m) { EXPECT_EQ(6u, First(m).samples[0]->length); }},
    {"pattern header length huge", [](auto& f, auto& l) { PatchU32(f, l.pattern_offsets[0], 0x7FFFFFFF); },
     [](const Module& m) { EXPECT_EQ(0, m.patterns[0].cells[0].note); }},
    {"header size huge", [](auto& f, auto&) { PatchU32(f, 60, 0xFFFFFFFF); }, nullptr},
};

TEST(XmLoaderHardening, BrokenFieldsAreRefusedOrClamped) {
  for (const HardeningCase& c : hardening_cases) {
    SCOPED_TRACE(c.what);
    XmFileLayout layout;
    std::vector<uint8_t> file = FixtureFile(&layout);
    c.patch(file, layout);
    // Counts only blocks from GlobalAlloc, so the vectors do not disturb it. It is compared after
    // both outcomes, refusal and load.
    const int64_t before = memory_live_blocks;
    Module* module = LoadBytes(file);
    EXPECT_EQ(0, byte_streams_open);
    if (!c.check) {
      EXPECT_EQ(nullptr, module);
    } else {
      ASSERT_NE(nullptr, module);
      c.check(*module);
      FreeModule(module);
    }
    EXPECT_EQ(before, memory_live_blocks);
  }
}

// A stream whose seeks go past its end must not turn a declared length into
// an allocation: a small file that declares a sample of almost 2 GB loads as
// the bytes it holds, read for read as over the memory-like stream, with
// blocks of well under a megabyte.
void CountSampleBytes(void* destination, int32_t byte_count, int32_t, int32_t, int32_t) {
  memset(destination, 0x11, static_cast<size_t>(byte_count));
}

TEST(XmLoaderHardening, DeclaredSampleLengthIsBoundByWhatReadsReturn) {
  struct Case {
    const char* what;
    bool sixteen_bit;
    SampleDataCallback callback;
  };
  for (const Case c : {Case{"16-bit", true, nullptr}, Case{"8-bit", false, nullptr},
                       Case{"16-bit, data from the callback", true, CountSampleBytes}}) {
    SCOPED_TRACE(c.what);
    XmSong song = FixtureSong();
    XmSample& sample = song.instruments[0].samples[0];
    if (!c.sixteen_bit) {
      sample.sixteen_bit = false;
      sample.frames8 = {10, 20, 30, 40, 50, 60};
      sample.frames.clear();
    }
    XmFileLayout layout;
    std::vector<uint8_t> file = WriteXm(song, &layout);
    // Nearly 2 GB, yet still positive as an int32_t, so a sign test would not catch it.
    PatchU32(file, SampleField(layout, 0), 0x7FFF0000);
    const int64_t before = memory_live_blocks;
    Module* bounded = LoadBytes(file, c.callback);
    ASSERT_NE(nullptr, bounded);
    // Reset after the reference load, so that the largest request is that of the second load
    // alone. A reset leaves the live block count as it is, which keeps before valid.
    ResetMemoryCounts();
    Module* module = LoadBytesSeekingPastTheEnd(file, c.callback);
    ASSERT_NE(nullptr, module);
    EXPECT_LT(memory_largest_request, 1u << 20);
    const Sample* got = First(*module).samples[0];
    const Sample* want = First(*bounded).samples[0];
    ASSERT_EQ(want->length, got->length);
    EXPECT_EQ(c.sixteen_bit ? 20u : 35u, got->length);  // its bytes and the last instrument's 29
    for (uint32_t k = 0; k < got->length; ++k) ASSERT_EQ(want->data[k], got->data[k]) << "frame " << k;
    EXPECT_EQ(0, module->instruments[1].sample_count);
    FreeModule(module);
    FreeModule(bounded);
    EXPECT_EQ(before, memory_live_blocks);
    EXPECT_EQ(0, byte_streams_open);
  }
}

TEST(XmLoaderHardening, OddSixteenBitLengthKeepsTheStreamAligned) {
  XmSong song = FixtureSong();
  XmSample second;
  second.frames8 = {4, 4};
  song.instruments[0].samples.push_back(second);
  // Without a loop the guard frame after the sample stays 0, so a seventh frame made from the odd
  // byte would show at data[6].
  song.instruments[0].samples[0].loop_type = 0;
  XmFileLayout layout;
  std::vector<uint8_t> file = WriteXm(song, &layout);
  // Declare 13 bytes and put a thirteenth byte after the twelve.
  PatchU32(file, layout.sample_header_offsets[0][0], 13);
  // The second sample's data offset is also the end of the first's twelve bytes. The loader has to
  // step over this byte: left unread, it would become the second sample's first delta in place of
  // 4.
  file.insert(file.begin() + static_cast<ptrdiff_t>(layout.sample_data_offsets[0][1]), 0x7F);
  Module* module = LoadBytes(file);
  ASSERT_NE(nullptr, module);
  const Sample* odd = module->instruments[0].samples[0];
  EXPECT_EQ(6u, odd->length);
  EXPECT_EQ(6, odd->loop_length);
  EXPECT_EQ(600, odd->data[5]);
  EXPECT_EQ(0, odd->data[6]);  // the odd byte is not a frame
  EXPECT_EQ(4 * 256, module->instruments[0].samples[1]->data[0]);
  EXPECT_EQ(0, module->instruments[1].sample_count);
  FreeModule(module);
}

TEST(XmLoaderHardening, CutAtEveryOffset) {
  XmFileLayout layout;
  const std::vector<uint8_t> file = FixtureFile(&layout);
  const int64_t before = memory_live_blocks;
  std::vector<bool> loaded(file.size() + 1, false);
  for (size_t size = 0; size <= file.size(); ++size) {
    const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(size));
    Module* module = LoadBytes(cut);
    if (module != nullptr) {
      loaded[size] = true;
      // What loaded is consistent: samples within what the file held.
      for (int i = 0; i < module->instrument_count; ++i) {
        const Instrument& instrument = module->instruments[i];
        for (int j = 0; j < instrument.sample_count; ++j) {
          const Sample* s = instrument.samples[j];
          // Each 16-bit frame came from two bytes of the file, so no sample can be longer than
          // half the cut.
          EXPECT_LE(s->length * 2, size);
          EXPECT_LE(s->loop_start + s->loop_length, static_cast<int32_t>(s->length));
        }
      }
      FreeModule(module);
    }
    ASSERT_EQ(before, memory_live_blocks) << "cut at " << size;
    ASSERT_EQ(0, byte_streams_open);
  }
  EXPECT_FALSE(loaded[16]);  // no magic
  for (size_t size = 60; size < 80; ++size) {
    EXPECT_FALSE(loaded[size]) << "cut at " << size << ", inside the header's counts";
  }
  // The row count occupies bytes 5 and 6 of the pattern header. A cut at 5 loses it and the file
  // is refused; a cut at 7 keeps it and loses only the packed size and the cells.
  EXPECT_FALSE(loaded[layout.pattern_offsets[0] + 5]);  // the pattern has no rows
  EXPECT_TRUE(loaded[layout.pattern_offsets[0] + 7]);  // its cells stay empty
  EXPECT_TRUE(loaded[layout.sample_data_offsets[0][0] + 3]);  // one frame and a half
  EXPECT_TRUE(loaded[file.size()]);
}

}  // namespace
