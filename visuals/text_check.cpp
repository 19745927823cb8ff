// Checks and compiles a user's text (see text_check.h). Main thread; reads
// FONT_CODE_POINTS and decodes through shell/utf8.
#include "visuals/text_check.h"

#include <stdio.h>

#include "assets/texts.h"
#include "shell/utf8.h"

namespace {

// DrawText sets its pen only when it meets this byte, so every compiled line has to open with one,
// the first included.
constexpr char LINE_START = 13;
constexpr uint32_t BYTE_ORDER_MARK = 0xfeff;

// The font's code for a character, or -1; codes below 32 draw nothing.
int CodeForCharacter(uint32_t code_point) {
  // Starting at 32 keeps 0 and 13 out of the result, so a character's code can't end the text or
  // begin a line.
  for (int code = 32; code < 256; ++code) {
    if (FONT_CODE_POINTS[code] == code_point) return code;
  }
  return -1;
}

// The character itself when it can be shown (not a control character).
void DescribeCharacter(const uint8_t* bytes, size_t length, uint32_t point, char* out, size_t size) {
  if (point < 32 || point == 127 || (point >= 0x80 && point < 0xa0)) {
    snprintf(out, size, "control character U+%04X", static_cast<unsigned>(point));
  } else {
    // The precision bounds the copy, since the character's bytes have no closing zero.
    snprintf(out, size, "character '%.*s' (U+%04X)", static_cast<int>(length), reinterpret_cast<const char*>(bytes),
             static_cast<unsigned>(point));
  }
}

}  // namespace

int TextMaxLines(UserTextKind kind) { return kind == TEXT_BOOT ? BOOT_TEXT_MAX_LINES : END_TEXT_MAX_LINES; }

bool CompileUserText(UserTextKind kind, const uint8_t* bytes, size_t size, char* out, char* error,
                     size_t error_size) {
  const int max_lines = TextMaxLines(kind);
  const char* text_name = kind == TEXT_BOOT ? "boot text" : "end text";
  size_t at = 0;
  size_t written = 0;
  int line = 0;
  int column = 0;
  out[0] = '\0';
  while (at < size) {
    // A line opens only once a byte follows the line feed, so "a\n" compiles to 13, the code of a,
    // 0. The line feed test stops a skipped mark or '\r' from opening the same line twice.
    if (column == 0 && (line == 0 || bytes[at - 1] == '\n')) {
      ++line;
      if (line > max_lines) {
        snprintf(error, error_size, "line %d: the %s has room for %d lines", line, text_name, max_lines);
        return false;
      }
      // Writes to out are bounded only by the line and column limits: at most 20 * (1 + 96) + 1 =
      // 1941 bytes.
      out[written++] = LINE_START;
    }
    uint32_t point = 0;
    const size_t used = DecodeUtf8Point(bytes + at, size - at, &point);
    if (used == 0) {
      snprintf(error, error_size, "line %d: not UTF-8 (byte %lu of the file)", line,
               static_cast<unsigned long>(at + 1));
      return false;
    }
    const uint8_t* character = bytes + at;
    at += used;
    if (point == '\n') {
      column = 0;
      continue;
    }
    if (point == '\r' && at < size && bytes[at] == '\n') continue;
    // at == used holds only for the file's first character; a later mark goes to the font lookup.
    if (point == BYTE_ORDER_MARK && line == 1 && column == 0 && at == used) continue;
    const int code = CodeForCharacter(point);
    if (code < 0) {
      char what[64];
      DescribeCharacter(character, used, point, what, sizeof what);
      snprintf(error, error_size, "line %d: the font has no %s", line, what);
      return false;
    }
    // Counts characters, not bytes: the 96th arrives with column at 95 and passes.
    if (column == TEXT_MAX_COLUMNS) {
      snprintf(error, error_size, "line %d: longer than the %d characters a line has room for", line,
               TEXT_MAX_COLUMNS);
      return false;
    }
    ++column;
    out[written++] = static_cast<char>(code);
  }
  // Reached only on success; an empty file gives an empty text.
  out[written] = '\0';
  return true;
}
