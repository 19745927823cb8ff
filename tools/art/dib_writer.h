// The 24-bit bitmap files of the intro's textures: a picture held top row
// first in red, green, blue order, written as a BMP file whose header is the
// one the resource table fixes. Build-time tools and tests; one thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct RgbPicture {
  int32_t width;
  int32_t height;
  std::vector<uint8_t> rgb;  // width * height * 3, top row first
};

constexpr int32_t BMP_FILE_HEADER_BYTES = 14;
constexpr int32_t DIB_HEADER_BYTES = 40;
constexpr int32_t DIB_PIXELS_PER_METRE = 2834;  // 72 dots per inch

RgbPicture MakeBlackPicture(int32_t width, int32_t height);
void SetPixel(RgbPicture* picture, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue);

// Bytes per stored row: three per pixel, padded to a multiple of four.
int32_t DibRowBytes(int32_t width);

// The whole file: file header, BITMAPINFOHEADER (biSizeImage filled in, no
// colour table), rows bottom-up in blue, green, red order.
std::vector<uint8_t> EncodeBmp24(const RgbPicture& picture);
