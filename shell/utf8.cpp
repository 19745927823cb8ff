// Strict UTF-8 (see utf8.h): a file saved in another encoding is refused
// instead of turning into wrong glyphs. Any thread; pure.
#include "shell/utf8.h"

size_t DecodeUtf8Point(const uint8_t* bytes, size_t size, uint32_t* code_point) {
  const uint8_t lead = bytes[0];
  size_t extra = 0;
  uint32_t value = 0;
  uint32_t smallest = 0;
  if (lead < 0x80) {
    value = lead;
  } else if ((lead & 0xe0) == 0xc0) {
    extra = 1, value = lead & 0x1f, smallest = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    extra = 2, value = lead & 0x0f, smallest = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    extra = 3, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (size <= extra) return 0;
  for (size_t i = 1; i <= extra; ++i) {
    if ((bytes[i] & 0xc0) != 0x80) return 0;
    value = (value << 6) | (bytes[i] & 0x3f);
  }
  if (extra > 0 && value < smallest) return 0;
  if (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code_point = value;
  return extra + 1;
}
