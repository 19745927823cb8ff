// Parser of the hand-drawn font source. Strict about shape (eight rows of
// eight cells) and about codes (no duplicates, ASCII headers must name their
// own character) so that a slip in the art fails the build with its line.
// Build-time tools, one thread; depends on utf8.
#include "tools/art/glyph_sheet.h"

#include "tools/art/source_lines.h"
#include "tools/art/utf8.h"

namespace {

// Parses the font source into glyphs and answers lookups on the result. ParseGlyphSheet drives the
// line loop: ParseHeader reads the code and the character it stands for, then ParseRow packs each
// of the eight rows into a byte. The duplicate check lets FindGlyph and CodeForCodePoint stop at
// their first match.
bool ParseHeader(std::string_view line, int line_number, Glyph* glyph, std::string* error) {
  size_t at = 1;
  int32_t code = 0;
  // The test on code ends the loop once it passes 255, so a long run of digits cannot overflow:
  // 99999 stops at 999.
  while (at < line.size() && line[at] >= '0' && line[at] <= '9' && code <= 255) {
    code = code * 10 + (line[at] - '0');
    ++at;
  }
  if (at == 1 || code > 255) {
    *error = LineError(line_number, "glyph header needs a code from 0 to 255");
    return false;
  }
  uint32_t stands_for = 0;
  if (at < line.size()) {
    std::vector<uint32_t> points;
    if (line[at] != ' ' || !DecodeUtf8(line.substr(at + 1), &points) || points.size() != 1) {
      *error = LineError(line_number, "glyph header: code, one space, one character");
      return false;
    }
    stands_for = points[0];
  }
  // Space is left out, so it is written as "@32" with no character after it.
  const bool printable = code > 32 && code < 127;
  // A bare "@65" fails too, since stands_for is then 0.
  if (printable && stands_for != static_cast<uint32_t>(code)) {
    *error = LineError(line_number, "a printable ASCII glyph must name its own character");
    return false;
  }
  // CodeForCodePoint answers printable ASCII before it looks at the sheet, so such a name would
  // never be found.
  if (!printable && stands_for >= 32 && stands_for < 127) {
    *error = LineError(line_number, "only a printable ASCII glyph may stand for an ASCII character");
    return false;
  }
  glyph->code = code;
  glyph->stands_for = stands_for;
  return true;
}

bool ParseRow(std::string_view line, int line_number, uint8_t* row, std::string* error) {
  if (line.size() != GLYPH_CELLS) {
    *error = LineError(line_number, "a glyph row has eight cells");
    return false;
  }
  *row = 0;
  for (int32_t cell = 0; cell < GLYPH_CELLS; ++cell) {
    // The leftmost cell is the highest bit: "#..#...." gives 0x80 | 0x10 = 0x90.
    if (line[static_cast<size_t>(cell)] == '#') {
      *row = static_cast<uint8_t>(*row | (0x80 >> cell));
    } else if (line[static_cast<size_t>(cell)] != '.') {
      *error = LineError(line_number, "a glyph cell is '#' or '.'");
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseGlyphSheet(std::string_view text, GlyphSheet* sheet, std::string* error) {
  sheet->glyphs.clear();
  std::string_view rest = text;
  int line_number = 0;
  while (!rest.empty()) {
    const std::string_view line = NextLine(&rest);
    ++line_number;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] != '@') {
      *error = LineError(line_number, "expected a glyph header '@<code>'");
      return false;
    }
    Glyph glyph{};
    if (!ParseHeader(line, line_number, &glyph, error)) return false;
    for (const Glyph& other : sheet->glyphs) {
      // Zero means that no character is named, so many glyphs may share it.
      if (other.code == glyph.code || (glyph.stands_for != 0 && other.stands_for == glyph.stands_for)) {
        *error = LineError(line_number, "code or character already has a glyph");
        return false;
      }
    }
    for (int32_t row = 0; row < GLYPH_CELLS; ++row) {
      // Inside a glyph every line counts as a row; a blank or comment line here fails in ParseRow.
      if (rest.empty()) {
        *error = LineError(line_number, "file ends inside a glyph");
        return false;
      }
      const std::string_view row_line = NextLine(&rest);
      ++line_number;
      if (!ParseRow(row_line, line_number, &glyph.rows[row], error)) return false;
    }
    // Only complete glyphs are added, but those before a faulty one stay in the sheet when parsing
    // fails.
    sheet->glyphs.push_back(glyph);
  }
  return true;
}

// The pointer refers into the sheet's vector and is valid only while that vector is unchanged.
const Glyph* FindGlyph(const GlyphSheet& sheet, int32_t code) {
  for (const Glyph& glyph : sheet.glyphs) {
    if (glyph.code == code) return &glyph;
  }
  return nullptr;
}

int32_t CodeForCodePoint(const GlyphSheet& sheet, uint32_t code_point) {
  // Printable ASCII is returned without checking that the sheet has a glyph for it.
  if (code_point >= 32 && code_point < 127) return static_cast<int32_t>(code_point);
  for (const Glyph& glyph : sheet.glyphs) {
    // Without the test for 0, code point 0 would match the first glyph that names no character.
    if (glyph.stands_for == code_point && code_point != 0) return glyph.code;
  }
  return -1;
}
