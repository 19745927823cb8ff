// The PNG writer: signature, IHDR, one IDAT with every row unfiltered and
// deflated at zlib's fastest level, IEND. Main thread; zlib and C stdio.
#include "tools/capture/png_file.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

namespace {

// Copies the picture into one buffer with a filter byte before each row, compresses that buffer in
// a single call and writes the result as a sequence of chunks. One helper frames each chunk with
// its length, type and checksum, using the big-endian numbers PNG requires. The file is opened
// only after compression has succeeded, and the caller's scratch buffers keep their memory for the
// next picture.
void PutBe(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

bool WriteChunk(FILE* file, const char* type, const uint8_t* data, size_t size) {
  uint8_t head[8];
  PutBe(head, static_cast<uint32_t>(size));
  memcpy(head + 4, type, 4);
  // The checksum covers type and data but not the length. For an empty chunk the second call is
  // skipped, because crc32 on a null buffer returns the start value and would lose the type's
  // part.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  uint8_t tail[4];
  PutBe(tail, static_cast<uint32_t>(crc));
  return fwrite(head, 1, 8, file) == 8 && (size == 0 || fwrite(data, 1, size, file) == size) &&
         fwrite(tail, 1, 4, file) == 4;
}

}  // namespace

bool WritePngRgb(const char* path, int width, int height, const uint8_t* rgb,
                 PngScratch* scratch) {
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  // A 640 × 480 picture needs (1920 + 1) × 480 = 922,080 bytes.
  scratch->rows.resize((row_bytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = scratch->rows.data() + (row_bytes + 1) * static_cast<size_t>(y);
    row[0] = 0;  // no filter
    memcpy(row + 1, rgb + row_bytes * static_cast<size_t>(y), row_bytes);
  }
  // Goes in as the buffer's capacity and comes back as the bytes used, so IDAT takes its length
  // from here and not from packed.size().
  uLongf packed_size = compressBound(static_cast<uLong>(scratch->rows.size()));
  scratch->packed.resize(packed_size);
  if (compress2(scratch->packed.data(), &packed_size, scratch->rows.data(),
                static_cast<uLong>(scratch->rows.size()), Z_BEST_SPEED) != Z_OK) {
    return false;
  }

  FILE* file = fopen(path, "wb");
  if (file == nullptr) return false;
  static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t header[13];
  PutBe(header, static_cast<uint32_t>(width));
  PutBe(header + 4, static_cast<uint32_t>(height));
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, no interlace
  bool ok = fwrite(SIGNATURE, 1, 8, file) == 8 && WriteChunk(file, "IHDR", header, 13) &&
            WriteChunk(file, "IDAT", scratch->packed.data(), packed_size) &&
            WriteChunk(file, "IEND", nullptr, 0);
  // fclose stands first so that it runs even after a failed write; it can also fail itself when it
  // flushes the last bytes.
  ok = fclose(file) == 0 && ok;
  return ok;
}
