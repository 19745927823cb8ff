// UTF-8 decoding for the text-art sources: strict, so that a file saved in
// another encoding fails the build instead of turning into wrong glyphs.
// Build-time tools, one thread.
#include "tools/art/utf8.h"

bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* code_points) {
  size_t at = 0;
  while (at < text.size()) {
    const uint8_t lead = static_cast<uint8_t>(text[at]);
    int extra = 0;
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
      return false;
    }
    if (text.size() - at <= static_cast<size_t>(extra) && extra > 0) return false;
    for (int i = 1; i <= extra; ++i) {
      const uint8_t next = static_cast<uint8_t>(text[at + static_cast<size_t>(i)]);
      if ((next & 0xc0) != 0x80) return false;
      value = (value << 6) | (next & 0x3f);
    }
    if (extra > 0 && value < smallest) return false;
    if (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return false;
    code_points->push_back(value);
    at += static_cast<size_t>(extra) + 1;
  }
  return true;
}
