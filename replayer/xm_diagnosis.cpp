// Walks an XM file's header, pattern headers and instrument headers as the
// loader does, to name the first limit that the file breaks. Any thread.
#include "replayer/xm_diagnosis.h"

#include <stdio.h>
#include <string.h>

#include "replayer/module.h"
#include "replayer/xm_loader.h"

namespace {

// Reads little-endian values from the buffer. A byte past the end reads as 0 while the position
// still advances, and the 64-bit position lets file-supplied 32-bit sizes be added without
// wrapping.
struct Cursor {
  const uint8_t* bytes;
  size_t size;
  uint64_t at;

  uint32_t Byte(uint64_t offset) const { return offset < size ? bytes[offset] : 0; }
  uint32_t U16() {
    const uint32_t value = Byte(at) | (Byte(at + 1) << 8);
    at += 2;
    return value;
  }
  uint32_t U32() {
    const uint32_t value = Byte(at) | (Byte(at + 1) << 8) | (Byte(at + 2) << 16) | (Byte(at + 3) << 24);
    at += 4;
    return value;
  }
};

// The reason, as the first limit broken, or null when the walk finds none.
const char* FirstBrokenLimit(const uint8_t* bytes, size_t size, char* out, size_t out_size) {
  if (size < 17 || memcmp(bytes, "Extended Module: ", 17) != 0) return "not an XM file";
  // 80 is offset 60 plus the 20 bytes of fixed fields, so the header reads below stay inside the
  // buffer.
  if (size < 80) return "file ends inside its header";
  Cursor cursor{bytes, size, 60};
  const uint32_t header_size = cursor.U32();
  const uint32_t song_length = cursor.U16();
  cursor.U16();  // restart position
  const uint32_t channel_count = cursor.U16();
  const uint32_t pattern_count = cursor.U16();
  const uint32_t instrument_count = cursor.U16();
  if (channel_count == 0) return "no channels";
  if (channel_count > MAX_CHANNELS) {
    // The limit in the text is a literal, so it has to change together with the constant.
    snprintf(out, out_size, "%u channels, at most 32", channel_count);
    return out;
  }
  if (song_length == 0) return "no orders";
  if (song_length > MAX_SONG_LENGTH) {
    snprintf(out, out_size, "%u orders, at most 256", song_length);
    return out;
  }
  if (pattern_count > MAX_PATTERNS) {
    snprintf(out, out_size, "%u patterns, at most 256", pattern_count);
    return out;
  }

  // The header size counts from its own field at offset 60; a size of 276 puts the first pattern
  // at 336.
  cursor.at = 60 + static_cast<uint64_t>(header_size);
  for (uint32_t p = 0; p < pattern_count; ++p) {
    const uint64_t start = cursor.at;
    const uint32_t header_length = cursor.U32();
    cursor.at += 1;
    const uint32_t rows = cursor.U16();
    const uint32_t packed_size = cursor.U16();
    if (rows == 0 || rows > MAX_PATTERN_ROWS) {
      // Past the end every field reads as 0, so a truncated file also arrives here with 0 rows;
      // the start position tells the two cases apart.
      if (start >= size) {
        snprintf(out, out_size, "file ends before pattern %u", p);
      } else {
        snprintf(out, out_size, "pattern %u has %u rows, 1 to 256", p, rows);
      }
      return out;
    }
    // The four fields take 9 bytes, already passed; only a longer header needs a jump.
    if (header_length > 9) cursor.at = start + header_length;
    cursor.at += packed_size;
  }

  const uint32_t instruments = instrument_count > MAX_INSTRUMENTS ? MAX_INSTRUMENTS : instrument_count;
  for (uint32_t i = 0; i < instruments && cursor.at < size; ++i) {
    const uint64_t start = cursor.at;
    const uint32_t instrument_header = cursor.U32();
    cursor.at += 23;
    const uint32_t sample_count = cursor.U16();
    if (sample_count > MAX_INSTRUMENT_SAMPLES) {
      snprintf(out, out_size, "instrument %u has %u samples, at most 16", i + 1, sample_count);
      return out;
    }
    const uint32_t declared_sample_header = cursor.U32();
    // The size counts from the instrument's start and skips whatever the header holds beyond the
    // fields read here.
    cursor.at = start + instrument_header;
    if (sample_count == 0) continue;
    const uint32_t sample_header = declared_sample_header > 40 ? declared_sample_header : 40;
    uint64_t data_bytes = 0;
    for (uint32_t j = 0; j < sample_count; ++j) {
      // A temporary cursor reads the length, the header's first field, without moving the main
      // one. Two samples of 100 and 50 bytes with 40-byte headers advance it by 80, then by 150.
      data_bytes += Cursor{bytes, size, cursor.at}.U32();
      cursor.at += sample_header;
    }
    cursor.at += data_bytes;
  }
  return nullptr;
}

}  // namespace

void DiagnoseXm(const uint8_t* bytes, size_t size, char* out, size_t out_size) {
  if (out_size == 0) return;
  const char* reason = FirstBrokenLimit(bytes, size, out, out_size);
  if (reason == nullptr) reason = "cannot load the song (out of memory?)";
  // The reason may already be in the output buffer, and snprintf must not copy a buffer onto
  // itself.
  if (reason != out) snprintf(out, out_size, "%s", reason);
}
