// Readers of the formats inside resources: a DIB (BITMAPINFOHEADER and its
// pixel rows, as a BITMAP resource holds it), an icon group directory and an
// icon image. Pure functions over bytes that check every size against the
// data they are given; called by the resource services on the main thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct DibLayout {
  int32_t width;
  int32_t height;  // rows, always positive
  bool bottom_up;  // stored height was positive: the first row is the bottom one
  int32_t bits_per_pixel;  // 24 or 32
  int32_t row_bytes;  // stored bytes per row, a multiple of 4
  const unsigned char* bits;  // first stored row
};

// Accepts uncompressed (BI_RGB) 24- and 32-bit DIBs whose rows all lie
// inside the data; anything else is false.
bool ParseDib(const unsigned char* data, uint32_t size, DibLayout* out);

struct IconChoice {
  int32_t width;
  int32_t height;
  int32_t image_id;  // the RT_ICON resource holding the image
};

// Picks the largest image of an icon group directory (an RT_GROUP_ICON
// resource). A width or height byte of 0 means 256, as in the icon format.
bool PickLargestIcon(const unsigned char* data, uint32_t size, IconChoice* out);

// Width and height of an icon image (an RT_ICON resource: a DIB whose height
// counts the colour rows and the mask rows), if it can be decoded.
bool IconImageSize(const unsigned char* data, uint32_t size, int32_t* width, int32_t* height);

// Decodes an icon image into width * height * 4 bytes of straight RGBA, top
// row first. 32-bit images carry their alpha; when all of it is 0, and for
// 24-bit images, the AND mask decides (set = transparent).
bool DecodeIconImage(const unsigned char* data, uint32_t size, unsigned char* rgba);
