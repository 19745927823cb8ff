// The stream callback registry, the StreamHandle calls with null and failing
// callbacks, and the memory stream over an embedded resource. Test code.
#include <gtest/gtest.h>

#include <string.h>

#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"
#include "shell/memory_stream.h"
#include "shell/platform/platform.h"
#include "shell/platform/resources/resource_table.h"
#include "tests/replayer_loader/counting_memory.h"
#include "tools/xm_writer/xm_writer.h"

namespace {

// Each byte equals its own offset, so the first byte of a read also tells where the read began:
// after a seek to 3 it must be 3.
const unsigned char twenty_bytes[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
const unsigned char a_bitmap[4] = {1, 2, 3, 4};
// Filled with a written XM by the test that loads it; the zeros after the
// file are never read.
unsigned char song_resource[4096];

}  // namespace

// The test's own resources: one RCDATA blob, a bitmap under another ID, and a
// song under the intro's module ID.
const EmbeddedResource embedded_resources[] = {
    {300, 10, twenty_bytes, sizeof(twenty_bytes)},
    {301, 2, a_bitmap, sizeof(a_bitmap)},
    {289, 10, song_resource, sizeof(song_resource)},
};
// Keep equal to the rows above: the lookup loop stops at this count. At 2 the song, listed last,
// would not be found; at 4 the loop could read past the array.
const int32_t embedded_resource_count = 3;

namespace {

// The number travels inside the pointer itself, so the result must never be read as a string.
const char* Id(int id) { return MAKEINTRESOURCEA(id); }

// With these five callbacks registration succeeds, as none is null, and the failure comes from the
// open call itself.
void* OpenFails(const char*) { return nullptr; }
void CloseNothing(void*) {}
int32_t ReadNothing(void*, int32_t, void*) { return 0; }
void SeekNothing(void*, int32_t, uint8_t) {}
int32_t TellNothing(void*) { return 0; }

TEST(StreamHandle, NullStreamDoesNothing) {
  uint8_t byte = 7;
  EXPECT_EQ(0, ReadStreamHandle(&byte, 1, nullptr));
  EXPECT_EQ(7, byte);
  SeekStreamHandle(nullptr, 5, SEEK_FROM_START);
  EXPECT_EQ(0, TellStreamHandle(nullptr));
  CloseStreamHandle(nullptr);
}

// One null among the five also drops the complete set registered just before it, so no mixture of
// old and new callbacks can remain.
TEST(StreamHandle, RegistrationIsAllOrNothing) {
  RegisterStreamCallbacks(StreamOpen, StreamClose, StreamRead, StreamSeek, StreamTell);
  EXPECT_TRUE(StreamCallbacksRegistered());
  RegisterStreamCallbacks(StreamOpen, StreamClose, StreamRead, nullptr, StreamTell);
  EXPECT_FALSE(StreamCallbacksRegistered());
  EXPECT_EQ(nullptr, stream_callbacks.open);
  EXPECT_EQ(nullptr, stream_callbacks.tell);
  EXPECT_EQ(nullptr, OpenStreamHandle(Id(300)));
}

TEST(StreamHandle, FailedOpensLeaveNothingAllocated) {
  // The count is compared with its value at the start, not with zero, so blocks that were live
  // before the test do not matter.
  const int64_t before = memory_live_blocks;
  RegisterStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(nullptr, LoadModule(Id(300), nullptr));
  RegisterStreamCallbacks(OpenFails, CloseNothing, ReadNothing, SeekNothing, TellNothing);
  EXPECT_EQ(nullptr, OpenStreamHandle(Id(300)));
  EXPECT_EQ(nullptr, LoadModule(Id(300), nullptr));
  EXPECT_EQ(before, memory_live_blocks);
}

TEST(StreamHandle, PassesTheNameAndCallsThrough) {
  RegisterStreamCallbacks(StreamOpen, StreamClose, StreamRead, StreamSeek, StreamTell);
  StreamHandle* stream = OpenStreamHandle(Id(300));
  ASSERT_NE(nullptr, stream);
  SeekStreamHandle(stream, 3, SEEK_FROM_START);
  uint8_t bytes[2] = {};
  EXPECT_EQ(2, ReadStreamHandle(bytes, 2, stream));
  EXPECT_EQ(3, bytes[0]);
  EXPECT_EQ(5, TellStreamHandle(stream));
  CloseStreamHandle(stream);
}

struct MemoryStreamCase {
  const char* what;
  int32_t start;  // position before the step
  int32_t offset;
  int origin;  // -1: read `offset` bytes instead of seeking
  int32_t expected_position;
  int32_t expected_read;
};

// Origins are 0 for the start, 1 for the current position and 2 for the end. The target is clamped
// to 0..20: 5 - 6 gives 0, and 20 - 4 gives 16. Adding 0x7FFFFFFF to 5 does not fit in 32 bits,
// yet must still land on 20. An unknown origin leaves the position alone.
TEST(MemoryStream, StepsMoveAndClamp) {
  const MemoryStreamCase cases[] = {
      {"read 10 four before the end", 16, 10, -1, 20, 4},
      {"read at the end", 20, 10, -1, 20, 0},
      {"negative count", 5, -3, -1, 5, 0},
      {"end plus 0", 5, 0, 2, 20, 0},
      {"end minus 4", 5, -4, 2, 16, 0},
      {"start past the end", 5, 50, 0, 20, 0},
      {"back past the start", 5, -6, 1, 0, 0},
      {"forward", 5, 6, 1, 11, 0},
      {"unknown origin", 5, 3, 7, 5, 0},
      {"forward past the end", 5, 0x7FFFFFFF, 1, 20, 0},
  };
  for (const MemoryStreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    void* stream = StreamOpen(Id(300));
    ASSERT_NE(nullptr, stream);
    StreamSeek(stream, c.start, 0);
    uint8_t buffer[32] = {};
    if (c.origin < 0) {
      EXPECT_EQ(c.expected_read, StreamRead(buffer, c.offset, stream));
      // When nothing was read, buffer[0] is still its initial zero and says nothing about the
      // position.
      if (c.expected_read > 0) {
        EXPECT_EQ(c.start, buffer[0]);
      }
    } else {
      StreamSeek(stream, c.offset, static_cast<uint8_t>(c.origin));
    }
    EXPECT_EQ(c.expected_position, StreamTell(stream));
    StreamClose(stream);
  }
  // A read after reaching the end yields nothing more.
  void* stream = StreamOpen(Id(300));
  uint8_t buffer[32] = {};
  StreamSeek(stream, 16, 0);
  EXPECT_EQ(4, StreamRead(buffer, 10, stream));
  EXPECT_EQ(0, StreamRead(buffer, 10, stream));
  StreamClose(stream);
}

TEST(MemoryStream, OpensAtZeroAndReadsTheResource) {
  void* stream = StreamOpen(Id(300));
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(0, StreamTell(stream));
  EXPECT_EQ(20, static_cast<MemoryStream*>(stream)->size);
  uint8_t buffer[10] = {};
  EXPECT_EQ(10, StreamRead(buffer, 10, stream));
  EXPECT_EQ(9, buffer[9]);
  StreamClose(stream);
}

// A missing resource does not show as a failed open. ID 999 is not in the table and 301 has type 2
// instead of 10, but both give a non-null stream whose end is at 0 and whose reads leave the
// buffer untouched.
TEST(MemoryStream, MissingOrOtherTypeIsAnEmptyStream) {
  for (int id : {999, 301}) {
    void* stream = StreamOpen(Id(id));
    ASSERT_NE(nullptr, stream);
    uint8_t byte = 42;
    EXPECT_EQ(0, StreamRead(&byte, 1, stream));
    EXPECT_EQ(42, byte);
    StreamSeek(stream, 0, 2);
    EXPECT_EQ(0, StreamTell(stream));
    StreamClose(stream);
  }
}

TEST(MemoryStream, FailedAllocationIsAFailedOpen) {
  ResetMemoryCounts();
  memory_fail_at = 0;
  EXPECT_EQ(nullptr, StreamOpen(Id(300)));
  ResetMemoryCounts();
  // Closing the null that a failed open returns must do nothing; the test passes here simply by
  // not crashing.
  StreamClose(nullptr);
}

TEST(MemoryStream, TheIntroLoadsItsModuleResourceThroughIt) {
  XmSong song;
  song.channels = 8;
  // Three orders over two patterns, so the song length of 3 checked below can only be the order
  // count.
  song.orders = {0, 0, 1};
  song.patterns.resize(2);
  song.patterns[1].cells.resize(8);
  // Cell 7 is the last of the eight channels in the first row, so its note arrives only if all the
  // channels before it are decoded at the right width.
  song.patterns[1].cells[7] = {61, 1, 0, 0, 0};
  XmInstrument instrument;
  instrument.samples.resize(1);
  instrument.samples[0].frames8 = {10, 20, 30};
  song.instruments = {instrument};
  const std::vector<uint8_t> file = WriteXm(song);
  // The destination is a fixed 4096-byte array, so the size has to be checked before the copy.
  ASSERT_LE(file.size(), sizeof(song_resource));
  memcpy(song_resource, file.data(), file.size());

  const int64_t before = memory_live_blocks;
  RegisterStreamCallbacks(StreamOpen, StreamClose, StreamRead, StreamSeek, StreamTell);
  Module* module = LoadModule(Id(289), nullptr);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(8, module->channel_count);
  EXPECT_EQ(3, module->song_length);
  EXPECT_EQ(61, module->patterns[1].cells[7].note);
  // 8-bit sample frames are widened to 16 bits: 30 becomes 30 * 256 = 7680.
  EXPECT_EQ(30 * 256, module->instruments[0].samples[0]->data[2]);
  FreeModule(module);
  EXPECT_EQ(before, memory_live_blocks);
  // Here the open succeeds and the load fails on the content, so the stream already opened must be
  // released too for the count to match again.
  EXPECT_EQ(nullptr, LoadModule(Id(300), nullptr));  // twenty bytes: not an XM file
  EXPECT_EQ(before, memory_live_blocks);
}

}  // namespace
