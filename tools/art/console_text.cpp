// Compiles a text source into the font's bytes (see console_text.h).
// Build-time tools, one thread; depends on utf8 and the glyph sheet.
#include "tools/art/console_text.h"

#include <stdint.h>

#include <vector>

#include "tools/art/source_lines.h"
#include "tools/art/utf8.h"

namespace {

// Compiles UTF-8 text line by line: each line is decoded to code points, and the glyph sheet turns
// each of those into one byte. The sheet must therefore be parsed first.
constexpr char LINE_START = 13;

}  // namespace

bool CompileConsoleText(std::string_view source, const GlyphSheet& sheet, std::string* bytes, std::string* error) {
  bytes->clear();
  // With a line feed guaranteed at the end, the find below succeeds on every pass and end + 1
  // stays in range.
  if (source.empty() || source.back() != '\n') {
    *error = "the last line must end with a line feed";
    return false;
  }
  int line_number = 0;
  while (!source.empty()) {
    const size_t end = source.find('\n');
    const std::string_view line = source.substr(0, end);
    source = source.substr(end + 1);
    ++line_number;
    std::vector<uint32_t> points;
    if (!DecodeUtf8(line, &points)) {
      *error = LineError(line_number, "not UTF-8");
      return false;
    }
    // The mark goes before the line, so "AB" and "C" become 13 A B 13 C, and a blank line is a
    // single 13.
    bytes->push_back(LINE_START);
    for (const uint32_t point : points) {
      const int32_t code = CodeForCodePoint(sheet, point);
      // This refuses both -1, for no glyph, and codes 0 to 31, which could be mistaken for control
      // bytes such as LINE_START.
      if (code < 32) {
        *error = LineError(line_number, "a character that no glyph draws (or a control character)");
        return false;
      }
      bytes->push_back(static_cast<char>(code));
    }
  }
  return true;
}
