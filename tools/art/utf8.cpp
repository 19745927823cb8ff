// UTF-8 decoding for the text-art sources, through the program's own strict
// decoder (shell/utf8.h). Build-time tools, one thread.
#include "tools/art/utf8.h"

#include "shell/utf8.h"

bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* code_points) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  while (at < text.size()) {
    uint32_t value = 0;
    const size_t used = DecodeUtf8Point(bytes + at, text.size() - at, &value);
    if (used == 0) return false;
    code_points->push_back(value);
    at += used;
  }
  return true;
}
