// The hand-drawn font source (assets/font/glyphs.txt): each glyph a header
// "@<code> <character>" and eight rows of eight cells, '#' lit, '.' dark;
// ';' starts a comment line. Read by the font generator and the text
// compiler (build-time tools, one thread).
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

constexpr int32_t GLYPH_CELLS = 8;

struct Glyph {
  int32_t code;  // 0..255, the byte that draws it
  uint32_t stands_for;  // Unicode code point a text source writes for it; 0 if none
  uint8_t rows[GLYPH_CELLS];  // top row first; bit 7 is the leftmost cell
};

struct GlyphSheet {
  std::vector<Glyph> glyphs;  // in file order
};

// Fills sheet, or returns false with a message naming the line at fault.
bool ParseGlyphSheet(std::string_view text, GlyphSheet* sheet, std::string* error);

const Glyph* FindGlyph(const GlyphSheet& sheet, int32_t code);

// The byte that draws a code point: printable ASCII is itself, anything
// else must be named by a glyph's header. -1 if nothing draws it.
int32_t CodeForCodePoint(const GlyphSheet& sheet, uint32_t code_point);
