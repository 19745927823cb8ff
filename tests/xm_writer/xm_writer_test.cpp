// Checks the byte layout of written XM files against the published format:
// offsets of the header fields, the cell packing, instrument and sample
// headers and the delta coding. Test code, one thread.
#include "tools/xm_writer/xm_writer.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Builds a small song, writes it with WriteXm and reads the bytes back through U16 and U32, low
// byte first. The tests take block positions from the XmFileLayout that the writer fills and add
// fixed field offsets to them. The two readers index without a bounds check, so an offset must lie
// inside the file. No state is shared: every test makes its own file or byte vector.
uint16_t U16(const std::vector<uint8_t>& f, size_t at) {
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}
uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
  // The top byte is widened before its shift because 0x80 or more shifted by 24 does not fit a
  // signed int; the lower three bytes fit.
  return static_cast<uint32_t>(f[at] | (f[at + 1] << 8) | (f[at + 2] << 16)) |
         (static_cast<uint32_t>(f[at + 3]) << 24);
}

// The expected sizes and offsets in the tests are worked out from these values, so a change here
// moves them too.
XmSong OneOfEach() {
  XmSong song;
  song.channels = 2;
  song.orders = {0, 1, 0};
  XmPattern first;
  first.rows = 2;
  // Two rows of two channels make four cells. Cell 2 keeps its defaults and must still be written,
  // as a lone 0x80.
  first.cells.resize(4);
  first.cells[0] = {49, 1, 0x40, 0x0C, 0x20};  // all five fields: plain bytes
  first.cells[1] = {97, 0, 0, 0, 0};  // note only: flag 0x81
  first.cells[3] = {0, 0, 0, 0x0D, 0};  // effect only: flag 0x88
  // No cells are given, so this pattern should store a header and nothing else; 256 rows also need
  // both bytes of the row count.
  XmPattern empty;
  empty.rows = 256;
  song.patterns = {first, empty};
  XmInstrument instrument;
  instrument.name = "lead";
  XmSample sample;
  sample.sixteen_bit = true;
  sample.frames = {100, 50, -50};
  sample.loop_type = 1;
  // Loop points are given in frames; the file holds them in bytes, so 1 and 2 become 2 and 4 for
  // this 16-bit sample.
  sample.loop_start = 1;
  sample.loop_length = 2;
  XmSample bytes;
  bytes.frames8 = {1, 2, 3};
  instrument.samples = {sample, bytes};
  instrument.volume_envelope.points = {{0, 64}, {10, 0}};
  instrument.volume_envelope.flags = 1;
  instrument.fadeout = 300;
  XmInstrument silent;
  song.instruments = {instrument, silent};
  return song;
}

TEST(XmWriter, PreambleAndHeaderSitAtTheirOffsets) {
  XmFileLayout layout;
  const std::vector<uint8_t> file = WriteXm(OneOfEach(), &layout);
  EXPECT_EQ(0, memcmp(file.data(), "Extended Module: snowfield", 26));
  EXPECT_EQ(0x1A, file[37]);
  EXPECT_EQ(0x0104, U16(file, 58));
  // The header size counts from its own field at 60, so the first pattern starts at 60 + 276 =
  // 336.
  EXPECT_EQ(276u, U32(file, 60));
  EXPECT_EQ(3, U16(file, 64));  // song length
  EXPECT_EQ(2, U16(file, 68));  // channels
  EXPECT_EQ(2, U16(file, 70));  // patterns
  EXPECT_EQ(2, U16(file, 72));  // instruments
  EXPECT_EQ(1, U16(file, 74));
  EXPECT_EQ(4, U16(file, 76));
  EXPECT_EQ(122, U16(file, 78));
  // The order table starts at 80, so this is its second entry, pattern 1.
  EXPECT_EQ(1, file[81]);
  EXPECT_EQ(336u, layout.pattern_offsets[0]);
  EXPECT_EQ(file.size(), layout.file_size);
}

TEST(XmWriter, PacksCellsAndStoresEmptyPatternsWithoutData) {
  XmFileLayout layout;
  const std::vector<uint8_t> file = WriteXm(OneOfEach(), &layout);
  const size_t p = layout.pattern_offsets[0];
  EXPECT_EQ(9u, U32(file, p));
  EXPECT_EQ(2, U16(file, p + 5));
  // Cell 0 takes five bytes without a flag, cell 1 is 0x81 and its note, cell 2 is 0x80 alone,
  // cell 3 is 0x88 and its effect: ten bytes.
  const std::vector<uint8_t> packed = {49, 1, 0x40, 0x0C, 0x20, 0x81, 97, 0x80, 0x88, 0x0D};
  ASSERT_EQ(packed.size(), U16(file, p + 7));
  EXPECT_EQ(packed, std::vector<uint8_t>(file.begin() + p + 9, file.begin() + p + 9 + packed.size()));
  const size_t q = layout.pattern_offsets[1];
  EXPECT_EQ(256, U16(file, q + 5));
  EXPECT_EQ(0, U16(file, q + 7));
  // A pattern header is nine bytes, so with no data the first instrument follows directly.
  EXPECT_EQ(q + 9, layout.instrument_offsets[0]);
}

TEST(XmWriter, InstrumentHeadersHaveTheStandardSizes) {
  XmFileLayout layout;
  const std::vector<uint8_t> file = WriteXm(OneOfEach(), &layout);
  const size_t i = layout.instrument_offsets[0];
  EXPECT_EQ(263u, U32(file, i));
  EXPECT_EQ(2, U16(file, i + 27));
  EXPECT_EQ(40u, U32(file, i + 29));
  EXPECT_EQ(64, U16(file, i + 129 + 2));  // first volume point's y
  EXPECT_EQ(2, file[i + 225]);  // volume point count
  EXPECT_EQ(1, file[i + 233]);  // volume flags
  EXPECT_EQ(300, U16(file, i + 239));
  // Both sample headers come before any sample data: 263 + 40 = 303, and 303 + 40 = 343 is where
  // the data start.
  EXPECT_EQ(i + 263, layout.sample_header_offsets[0][0]);
  EXPECT_EQ(i + 303, layout.sample_header_offsets[0][1]);
  EXPECT_EQ(i + 343, layout.sample_data_offsets[0][0]);
  // An instrument without samples ends after 29 bytes, which here is also the end of the file.
  EXPECT_EQ(29u, U32(file, layout.instrument_offsets[1]));
  EXPECT_EQ(layout.instrument_offsets[1] + 29, file.size());
}

TEST(XmWriter, SampleHeadersCountBytesAndDataAreDeltas) {
  XmFileLayout layout;
  const std::vector<uint8_t> file = WriteXm(OneOfEach(), &layout);
  const size_t s = layout.sample_header_offsets[0][0];
  EXPECT_EQ(6u, U32(file, s));  // 3 frames of 16 bits
  EXPECT_EQ(2u, U32(file, s + 4));
  EXPECT_EQ(4u, U32(file, s + 8));
  EXPECT_EQ(0x11, file[s + 14]);  // forward loop, 16-bit
  const size_t d = layout.sample_data_offsets[0][0];
  // Each stored value is the difference from the frame before, starting from 0: 100, 50 - 100 =
  // -50, -50 - 50 = -100.
  EXPECT_EQ(100, static_cast<int16_t>(U16(file, d)));
  EXPECT_EQ(-50, static_cast<int16_t>(U16(file, d + 2)));
  EXPECT_EQ(-100, static_cast<int16_t>(U16(file, d + 4)));
  const size_t b = layout.sample_data_offsets[0][1];
  EXPECT_EQ(3u, U32(file, layout.sample_header_offsets[0][1]));
  EXPECT_EQ((std::vector<uint8_t>{1, 1, 1}), std::vector<uint8_t>(file.begin() + b, file.begin() + b + 3));
}

TEST(XmWriter, DeclaredSizesArePaddedOrCut) {
  XmSong song = OneOfEach();
  // The size field and the fixed fields fill these 20 bytes, so patterns begin at 60 + 20 = 80,
  // where the order table would be.
  song.header_size = 20;  // no order table at all
  song.patterns[0].header_length = 12;
  song.instruments[0].header_size = 300;
  song.instruments[0].sample_header_size = 48;
  XmFileLayout layout;
  const std::vector<uint8_t> file = WriteXm(song, &layout);
  EXPECT_EQ(80u, layout.pattern_offsets[0]);
  EXPECT_EQ(12u, U32(file, 80));
  EXPECT_EQ(49, file[80 + 12]);  // packed data follow the longer header
  const size_t i = layout.instrument_offsets[0];
  EXPECT_EQ(48u, U32(file, i + 29));
  EXPECT_EQ(i + 300, layout.sample_header_offsets[0][0]);
  // The second header follows at the declared stride: 300 + 48 = 348.
  EXPECT_EQ(i + 348, layout.sample_header_offsets[0][1]);
}

TEST(XmWriter, PatchAndTruncateHelpers) {
  std::vector<uint8_t> file = {1, 2, 3};
  PatchU16(file, 1, 0xBEEF);
  EXPECT_EQ((std::vector<uint8_t>{1, 0xEF, 0xBE}), file);
  // Offset 4 lies past the three bytes, so the vector grows to eight and the gap at index 3 is
  // filled with 0.
  PatchU32(file, 4, 0x01020304);
  EXPECT_EQ((std::vector<uint8_t>{1, 0xEF, 0xBE, 0, 4, 3, 2, 1}), file);
  TruncateBytes(file, 2);
  EXPECT_EQ(2u, file.size());
  // A length beyond the end leaves the vector as it is; truncation does not grow it.
  TruncateBytes(file, 10);
  EXPECT_EQ(2u, file.size());
}

}  // namespace
