// Readers of the DIB, icon group and icon image formats (see
// resource_formats.h). Every offset is checked in 64-bit arithmetic against
// the resource's size before it is read. Main thread; no dependencies.
#include "shell/platform/resources/resource_formats.h"

namespace {

constexpr uint32_t INFO_HEADER_BYTES = 40;
constexpr uint32_t COMPRESSION_RGB = 0;
// This bound keeps the later 32-bit sizes in range: 16384 pixels of 4 bytes make a row of 65536
// bytes, and 16384 such rows make 2^30 bytes.
constexpr int64_t MAX_DIMENSION = 16384;  // far above any resource of ours
constexpr uint32_t GROUP_HEADER_BYTES = 6;
constexpr uint32_t GROUP_ENTRY_BYTES = 14;

// Built byte by byte, low byte first, so the data needs no alignment and the host's byte order
// does not matter: 28 00 (hex) reads as 40.
uint32_t ReadU16(const unsigned char* at) { return static_cast<uint32_t>(at[0] | (at[1] << 8)); }

uint32_t ReadU32(const unsigned char* at) { return ReadU16(at) | (ReadU16(at + 2) << 16); }

// The header fields both DIBs and icon images share, checked; rows is the
// stored height's magnitude.
bool ParseInfoHeader(const unsigned char* data, uint32_t size, int64_t rows_divisor, DibLayout* out,
                     uint32_t* header_end) {
  if (data == nullptr || size < INFO_HEADER_BYTES) return false;
  const uint32_t header_bytes = ReadU32(data);
  const int64_t width = static_cast<int32_t>(ReadU32(data + 4));
  // Read as signed, since a negative height marks top-down rows, and held in 64 bits so that
  // negating the lowest 32-bit value below cannot overflow.
  int64_t height = static_cast<int32_t>(ReadU32(data + 8));
  const uint32_t planes = ReadU16(data + 12);
  const uint32_t bits = ReadU16(data + 14);
  const uint32_t compression = ReadU32(data + 16);
  const uint32_t colours_used = ReadU32(data + 32);
  // A header longer than 40 bytes is accepted; its extra fields are skipped because the rows are
  // located from header_bytes.
  if (header_bytes < INFO_HEADER_BYTES || header_bytes > size || planes != 1) return false;
  if (compression != COMPRESSION_RGB || (bits != 24 && bits != 32)) return false;
  const bool bottom_up = height > 0;
  if (height < 0) height = -height;
  // For icons the divisor is 2, as the height counts colour and mask rows together: a stored 64
  // gives 32, and an odd height is refused.
  if (height % rows_divisor != 0) return false;
  height /= rows_divisor;
  if (width <= 0 || height <= 0 || width > MAX_DIMENSION || height > MAX_DIMENSION) return false;
  // A colour table is allowed before the rows of a true-colour DIB.
  const uint64_t table_end = static_cast<uint64_t>(header_bytes) + static_cast<uint64_t>(colours_used) * 4;
  // Must come before the pointer and the narrowing cast below, which rely on table_end being
  // within size. The pixel rows are not checked here; each caller does that.
  if (table_end > size) return false;
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  out->bottom_up = bottom_up;
  out->bits_per_pixel = static_cast<int32_t>(bits);
  // Rounds up to a multiple of 4: 5 pixels at 24 bits take 15 bytes, stored as 16.
  out->row_bytes = static_cast<int32_t>((width * bits / 8 + 3) & ~int64_t{3});
  out->bits = data + table_end;
  *header_end = static_cast<uint32_t>(table_end);
  return true;
}

// An icon image: colour rows, then 1-bit mask rows; both must fit.
bool ParseIconImage(const unsigned char* data, uint32_t size, DibLayout* colour, const unsigned char** mask,
                    int32_t* mask_row_bytes) {
  uint32_t header_end = 0;
  // Top-down icons are refused because DecodeIconImage flips the rows unconditionally.
  if (!ParseInfoHeader(data, size, 2, colour, &header_end) || !colour->bottom_up) return false;
  *mask_row_bytes = ((colour->width + 31) / 32) * 4;
  const uint64_t colour_bytes = static_cast<uint64_t>(colour->row_bytes) * static_cast<uint64_t>(colour->height);
  // Mask rows are padded to 32 bits as well, so a width of 48 takes 8 bytes per row.
  const uint64_t mask_bytes = static_cast<uint64_t>(*mask_row_bytes) * static_cast<uint64_t>(colour->height);
  if (header_end + colour_bytes + mask_bytes > size) return false;
  *mask = colour->bits + colour_bytes;
  return true;
}

}  // namespace

bool ParseDib(const unsigned char* data, uint32_t size, DibLayout* out) {
  // Parsed into a local so that out stays untouched when the rows turn out not to fit.
  DibLayout layout{};
  uint32_t header_end = 0;
  if (!ParseInfoHeader(data, size, 1, &layout, &header_end)) return false;
  const uint64_t pixel_bytes = static_cast<uint64_t>(layout.row_bytes) * static_cast<uint64_t>(layout.height);
  if (header_end + pixel_bytes > size) return false;
  *out = layout;
  return true;
}

bool PickLargestIcon(const unsigned char* data, uint32_t size, IconChoice* out) {
  if (data == nullptr || size < GROUP_HEADER_BYTES) return false;
  if (ReadU16(data) != 0 || ReadU16(data + 2) != 1) return false;
  const uint32_t count = ReadU16(data + 4);
  if (count == 0 || GROUP_HEADER_BYTES + static_cast<uint64_t>(count) * GROUP_ENTRY_BYTES > size) return false;
  IconChoice best{};
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* entry = data + GROUP_HEADER_BYTES + i * GROUP_ENTRY_BYTES;
    const int32_t width = entry[0] == 0 ? 256 : entry[0];
    const int32_t height = entry[1] == 0 ? 256 : entry[1];
    // Strictly greater, so the first of several equal areas wins. A zero byte has already become
    // 256, so the first entry always beats the empty best.
    if (width * height > best.width * best.height) {
      best = IconChoice{width, height, static_cast<int32_t>(ReadU16(entry + 12))};
    }
  }
  *out = best;
  return true;
}

bool IconImageSize(const unsigned char* data, uint32_t size, int32_t* width, int32_t* height) {
  DibLayout colour{};
  const unsigned char* mask = nullptr;
  int32_t mask_row_bytes = 0;
  // The same parse as in DecodeIconImage, so a buffer allocated from this size matches what
  // decoding writes.
  if (!ParseIconImage(data, size, &colour, &mask, &mask_row_bytes)) return false;
  *width = colour.width;
  *height = colour.height;
  return true;
}

// The caller must supply width * height * 4 bytes, as reported by IconImageSize; nothing is
// written on failure.
bool DecodeIconImage(const unsigned char* data, uint32_t size, unsigned char* rgba) {
  DibLayout colour{};
  const unsigned char* mask = nullptr;
  int32_t mask_row_bytes = 0;
  if (!ParseIconImage(data, size, &colour, &mask, &mask_row_bytes)) return false;
  const int32_t pixel_bytes = colour.bits_per_pixel / 8;
  // Icons written before alpha channels existed leave every alpha byte 0.
  bool alpha_in_pixels = false;
  // Skipped for 24-bit images, which have no fourth byte to test; otherwise it stops after the
  // first row holding a nonzero alpha.
  for (int32_t y = 0; y < colour.height && pixel_bytes == 4 && !alpha_in_pixels; ++y) {
    const unsigned char* row = colour.bits + static_cast<size_t>(y) * colour.row_bytes;
    for (int32_t x = 0; x < colour.width; ++x) alpha_in_pixels = alpha_in_pixels || row[x * 4 + 3] != 0;
  }
  for (int32_t y = 0; y < colour.height; ++y) {
    // Stored bottom-up; the output is top row first.
    const unsigned char* row = colour.bits + static_cast<size_t>(colour.height - 1 - y) * colour.row_bytes;
    // The mask is bottom-up too and needs the same flip: with 32 rows, output row 0 reads stored
    // row 31.
    const unsigned char* mask_row = mask + static_cast<size_t>(colour.height - 1 - y) * mask_row_bytes;
    for (int32_t x = 0; x < colour.width; ++x) {
      unsigned char* out = rgba + (static_cast<size_t>(y) * colour.width + x) * 4;
      const unsigned char* in = row + static_cast<size_t>(x) * pixel_bytes;
      // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1.
      const bool transparent = (mask_row[x / 8] & (0x80 >> (x % 8))) != 0;
      // Stored pixels are blue, green, red, so the first and third bytes swap.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = alpha_in_pixels ? in[3] : (transparent ? 0 : 255);
    }
  }
  return true;
}
