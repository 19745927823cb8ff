// Text layout and drawing: one textured quad per printable byte, placed by the
// pen that each carriage return sets. Main thread, GL context current, font
// texture bound, orthographic projection. Texts come from assets/texts.h or a
// user's file.
#include "visuals/text.h"

#include <string.h>

#include "assets/texts.h"
#include "shell/app_state.h"
#include "shell/platform/platform.h"
#include "visuals/layout.h"

TextState text_state = {BOOT_TEXT, 0, 0, 0.0f, 0.0f, 0, -1, 0};

float glyph_texcoords[8];

namespace {

constexpr unsigned char CARRIAGE_RETURN = 13;
constexpr float CELL_SIZE = 0.03125f;  // 8 texels of 256
constexpr float ROW_STEP = 0.001953125f;  // a cell row is 16 codes

void SetPen(TextPlacement placement) {
  TextState& s = text_state;
  const int u = layout.layout_unit;
  if (placement == PLACE_END_TEXT) {
    s.pen_x = static_cast<float>((display_width - 4 * u * s.longest_line) / 2);
    // A text of several lines is a block centred as a whole; one line (the
    // built-in text) sits at (H - 4U) / 2.
    s.pen_y = static_cast<float>((display_height - 4 * u) / 2 + 8 * u * s.line_index - 4 * u * (s.line_count - 1));
  } else {
    s.pen_x = static_cast<float>(2 * u);
    s.pen_y = static_cast<float>(15 * u + 8 * u * s.line_index);
  }
}

}  // namespace

void MeasureText() {
  TextState& s = text_state;
  s.text_length = static_cast<int>(strlen(s.text_pointer));
  int longest = 0;
  int count = 0;
  s.line_count = 0;
  for (int i = 0; i < s.text_length; ++i) {
    if (static_cast<unsigned char>(s.text_pointer[i]) == CARRIAGE_RETURN) {
      s.line_count += 1;
      if (count > longest) longest = count;
      count = 0;
    } else {
      ++count;
    }
  }
  if (count > longest) longest = count;
  s.longest_line = longest;
}

// t = 1 is the top of the picture, since the bitmap is stored bottom-up.
void GlyphTexcoords(unsigned int c, float out[8]) {
  const unsigned int column = c % 16;
  const float u = static_cast<float>(column) * CELL_SIZE;
  const float t = 1.0f - static_cast<float>(c - column) * ROW_STEP;
  out[0] = u + CELL_SIZE;
  out[1] = t - CELL_SIZE;
  out[2] = u + CELL_SIZE;
  out[3] = t;
  out[4] = u;
  out[5] = t;
  out[6] = u;
  out[7] = t - CELL_SIZE;
}

// Glyphs are 4U x 8U, centred on their pen point and set 4U apart.
void DrawText(TextPlacement placement) {
  TextState& s = text_state;
  const int u = layout.layout_unit;
  MeasureText();
  glVertexPointer(2, GL_INT, 0, layout.glyph_vertices);
  s.column = 0;
  s.line_index = -1;
  for (int i = 0; i < s.text_length; ++i) {
    s.column += 1;
    const unsigned char c = static_cast<unsigned char>(s.text_pointer[i]);
    if (c > 32) {
      glLoadIdentity();
      glTranslated(static_cast<float>(s.column * 4 * u) + s.pen_x, s.pen_y, 0.0);
      GlyphTexcoords(c, glyph_texcoords);
      glTexCoordPointer(2, GL_FLOAT, 0, glyph_texcoords);
      glDrawArrays(GL_QUADS, 0, 4);
    }
    if (c == CARRIAGE_RETURN) {
      s.column = 0;
      s.line_index += 1;
      SetPen(placement);
    }
  }
}

void DrawEndText() {
  text_state.text_pointer = user_end_text != nullptr ? user_end_text : END_TEXT;
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(1.0f, 1.0f, 1.0f);
  DrawText(PLACE_END_TEXT);
}

// Added in white with the blend the console's title label left.
void DrawBootText() {
  text_state.text_pointer = user_boot_text != nullptr ? user_boot_text : BOOT_TEXT;
  DrawText(PLACE_BOOT_TEXT);
}
