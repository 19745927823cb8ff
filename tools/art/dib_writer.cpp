// Writes the intro's 24-bit textures as BMP files (bottom-up DIB, BI_RGB, no
// colour table). Build-time tools and tests; one thread.
#include "tools/art/dib_writer.h"

#include "tools/bytes/little_endian.h"

// Holds pictures as tightly packed RGB rows and encodes them as BMP files. MakeBlackPicture sizes
// the buffer that SetPixel and EncodeBmp24 index from width and height, so the three must stay in
// step. Padding and the reversed row and colour order exist only in the encoded file.
RgbPicture MakeBlackPicture(int32_t width, int32_t height) {
  RgbPicture picture{width, height, {}};
  picture.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  return picture;
}

// Points outside the picture are ignored, so callers may draw across an edge.
void SetPixel(RgbPicture* picture, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) {
  if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) return;
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture->width) + static_cast<size_t>(x)) * 3;
  picture->rgb[at] = red;
  picture->rgb[at + 1] = green;
  picture->rgb[at + 2] = blue;
}

// Adding 3 and clearing the low two bits rounds up: width 5 gives 15 + 3 = 18, then 16; width 4
// stays at 12.
int32_t DibRowBytes(int32_t width) { return (width * 3 + 3) & ~3; }

std::vector<uint8_t> EncodeBmp24(const RgbPicture& picture) {
  const uint32_t row_bytes = static_cast<uint32_t>(DibRowBytes(picture.width));
  const uint32_t image_bytes = row_bytes * static_cast<uint32_t>(picture.height);
  const uint32_t pixel_offset = BMP_FILE_HEADER_BYTES + DIB_HEADER_BYTES;
  std::vector<uint8_t> out;
  out.reserve(pixel_offset + image_bytes);
  out.push_back('B');
  out.push_back('M');
  // The size covers headers and padded rows: a 5 by 2 picture takes 54 + 2 * 16 = 86 bytes.
  PutU32(&out, pixel_offset + image_bytes);
  PutU32(&out, 0);  // two reserved words
  PutU32(&out, pixel_offset);
  PutU32(&out, DIB_HEADER_BYTES);
  PutU32(&out, static_cast<uint32_t>(picture.width));
  PutU32(&out, static_cast<uint32_t>(picture.height));  // positive: bottom-up
  PutU16(&out, 1);  // planes
  PutU16(&out, 24);  // bits per pixel
  PutU32(&out, 0);  // BI_RGB
  PutU32(&out, image_bytes);
  PutU32(&out, DIB_PIXELS_PER_METRE);
  PutU32(&out, DIB_PIXELS_PER_METRE);
  PutU32(&out, 0);  // colours used
  PutU32(&out, 0);  // colours important
  // A positive height tells readers that the first stored row is the bottom one, so the walk
  // starts at the last row.
  for (int32_t y = picture.height - 1; y >= 0; --y) {
    const uint8_t* row = picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3;
    for (int32_t x = 0; x < picture.width; ++x) {
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3]);
    }
    // Width 5 has 15 colour bytes and gets one zero to reach 16.
    for (uint32_t pad = static_cast<uint32_t>(picture.width) * 3; pad < row_bytes; ++pad) out.push_back(0);
  }
  return out;
}
