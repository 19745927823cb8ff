// The debug overlay's text and its glyphs. Main thread. The text is formatted
// into a fixed stack buffer; glyphs are placed by translations that accumulate
// from glyph to glyph. Reads the timeline, the statistics and the layout.
#include "visuals/debug_overlay.h"

#include <stdio.h>
#include <string.h>

#include "shell/app_state.h"
#include "shell/platform/platform.h"
#include "visuals/layout.h"
#include "visuals/render_frame.h"
#include "visuals/text.h"
#include "visuals/timeline_state.h"

int loop_count = -1;

namespace {

// Each line is 17 characters wide while its values fit their fields. The
// fields are left-justified, so no zero padding is asked for (printf would
// ignore a 0 flag beside the - flag anyway).
#define BLOCK "\x7f"
constexpr char DEBUG_FORMAT[] =
    BLOCK BLOCK BLOCK BLOCK BLOCK " DEBUG " BLOCK BLOCK BLOCK BLOCK BLOCK "\n"
    BLOCK " width=%-4d    " BLOCK "\n"
    BLOCK " height=%-4d   " BLOCK "\n"
    BLOCK " 2d ratio=%-3d  " BLOCK "\n"
    BLOCK " fps=%-5.1f     " BLOCK "\n"
    BLOCK " average=%-5.1f " BLOCK "\n"
    BLOCK " fps min=%-5.1f " BLOCK "\n"
    BLOCK " fps max=%-5.1f " BLOCK "\n"
    BLOCK " music=%02d-%02d   " BLOCK "\n"
    BLOCK " timer=%-7.3f " BLOCK "\n"
    BLOCK " ord=%-7.3f   " BLOCK "\n"
    BLOCK " loop=%-4d     " BLOCK "\n"
    BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK BLOCK
    BLOCK BLOCK;
#undef BLOCK

constexpr unsigned char LINE_FEED = 10;

}  // namespace

float overlay_texcoords[8];

int FormatDebugOverlay(char* buffer, size_t size) {
  const TimelineState& t = timeline;
  // The two seconds values are formed in single precision, as shown.
  const float music_seconds = static_cast<float>(t.music_time_ms) * 0.001f;
  const float order_seconds = t.order_duration_ms * 0.001f;
  const int length = snprintf(buffer, size, DEBUG_FORMAT, display_width, display_height,
                              layout.layout_unit, static_cast<double>(t.fps),
                              static_cast<double>(t.fps_average), static_cast<double>(fps_min),
                              static_cast<double>(fps_max), t.current_order, t.current_row,
                              static_cast<double>(music_seconds), static_cast<double>(order_seconds),
                              loop_count);
  if (song_note[0] == '\0' || length < 0 || static_cast<size_t>(length) >= size) return length;
  return length + snprintf(buffer + length, size - static_cast<size_t>(length), "\n %s", song_note);
}

// The first glyph of line k is centred at (6U, 7U + 8U k); glyphs are 4U apart.
void DrawDebugOverlay() {
  char buffer[DEBUG_TEXT_CAPACITY];
  FormatDebugOverlay(buffer, sizeof(buffer));
  const int u = layout.layout_unit;
  const int step_x = 2 * layout.overlay_half_width;
  const int step_y = 2 * layout.overlay_half_height;

  glVertexPointer(2, GL_INT, 0, layout.overlay_glyph_vertices);
  glBlendFunc(GL_ONE, GL_ONE);
  glLoadIdentity();
  glColor3f(0.2f, 0.2f, 0.2f);
  glTranslated(4 * u - layout.overlay_half_width, step_y - u, 0.0);
  const size_t length = strlen(buffer);
  int column = 0;
  for (size_t i = 0; i < length; ++i) {
    column += 1;
    const unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (c == LINE_FEED) {
      glTranslated(-column * step_x, step_y, 0.0);
      column = 0;
    }
    glTranslated(step_x, 0.0, 0.0);
    if (c > 32) {
      GlyphTexcoords(c, overlay_texcoords);
      glTexCoordPointer(2, GL_FLOAT, 0, overlay_texcoords);
      glDrawArrays(GL_QUADS, 0, 4);
    }
  }
}
