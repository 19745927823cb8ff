// Bitmap text from the font texture's 16 x 16 grid of 8 x 8 cells: the boot
// text in the console and the centred end text. Main thread; drawing needs the
// GL context, the orthographic projection and the font texture bound.
#pragma once

// Carriage return (13) ends a line.
struct TextState {
  const char* text_pointer;  // the text measured and drawn
  int text_length;
  int longest_line;  // most characters between two carriage returns
  float pen_x;  // line origin in window pixels; also the noise offset
  float pen_y;
  int column;  // 1 for the first character after a carriage return
  int line_index;  // -1 before the first carriage return
  int line_count;  // carriage returns in the text
};

extern TextState text_state;
// The texture coordinates of the glyph being drawn.
extern float glyph_texcoords[8];

enum TextPlacement {
  PLACE_END_TEXT,  // centred in the window
  PLACE_BOOT_TEXT,  // inside the console frame
};

void MeasureText();
// The cell of character c as four (s, t) pairs in the order of the layout's
// glyph vertices; out[0..1] is the cell's lower right corner.
void GlyphTexcoords(unsigned int c, float out[8]);
void DrawText(TextPlacement placement);

// The two texts with the state each is drawn in: the built-in ones, or a
// user's (user_boot_text, user_end_text) from the frame after it was accepted.
void DrawEndText();
void DrawBootText();
