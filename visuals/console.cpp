// Console frame (22 solid rectangles and the title label), loading stripes in
// random colours with random splits, and the badge. Main thread, GL context
// current. Reads the layout and the render size; draws with DrawRect.
#include "visuals/console.h"

#include "shell/app_state.h"
#include "shell/platform/platform.h"
#include "visuals/layout.h"
#include "visuals/random.h"
#include "visuals/render_setup.h"

namespace {

enum FrameColour : unsigned char { WHITE, BLACK, BOOT };

// One rectangle in units of U: x = x_from_right ? W - x_units*U : x_units*U,
// w = w_from_width ? W - w_units*U : w_units*U; y and h likewise against H.
// Products with half units are truncated, as the frame's pixel grid is.
struct ConsoleRect {
  FrameColour colour;
  bool x_from_right;
  float x_units;
  bool y_from_bottom;
  float y_units;
  bool w_from_width;
  float w_units;
  bool h_from_height;
  float h_units;
};

constexpr ConsoleRect FRAME_RECTS[22] = {
    {WHITE, false, 0, false, 0, true, 26.5f, false, 10},  // top bar, left of the gadgets
    {WHITE, true, 25.5f, false, 0, false, 11, false, 10},  // top bar between gadgets
    {WHITE, true, 13.5f, false, 0, false, 11, false, 10},
    {WHITE, true, 1.5f, false, 0, false, 1.5f, false, 10},  // top bar, right end
    {WHITE, false, 0, false, 10, false, 1, true, 10},  // left border
    {WHITE, true, 1, false, 10, false, 1, true, 10},  // right border
    {WHITE, false, 1, true, 1, true, 2, false, 1},  // bottom border
    {BOOT, false, 1, false, 1, false, 32, false, 8},  // ground of the title label
    {BOOT, false, 34.5f, false, 2, true, 62.5f, false, 2},  // lines in the top bar
    {BOOT, false, 34.5f, false, 6, true, 62.5f, false, 2},
    {BOOT, true, 24.5f, false, 1, false, 7, false, 6},  // first gadget
    {WHITE, true, 23.5f, false, 2, false, 5, false, 4},
    {BLACK, true, 22.5f, false, 3, false, 7, false, 6},
    {BLACK, true, 12.5f, false, 1, false, 7, false, 6},  // second gadget
    {BOOT, true, 10.5f, false, 2, false, 7, false, 7},
    {WHITE, true, 9.5f, false, 3, false, 5, false, 5},
    {WHITE, true, 8, true, 9, false, 7, false, 8},  // sizing gadget
    {BOOT, true, 7, true, 8, false, 6, false, 7},
    {WHITE, true, 4, true, 8, false, 4, false, 2},
    {WHITE, true, 7, true, 5, false, 2, false, 5},
    {WHITE, true, 6, true, 7, false, 1, false, 1},
    {WHITE, true, 4, true, 5, false, 2, false, 3},
};

int Units(float units, int u) { return static_cast<int>(units * static_cast<float>(u)); }

int Resolve(bool from_end, float units, int extent, int u) {
  return from_end ? extent - Units(units, u) : Units(units, u);
}

void SetFrameColour(FrameColour colour) {
  if (colour == WHITE) glColor3f(1.0f, 1.0f, 1.0f);
  if (colour == BLACK) glColor3f(0.0f, 0.0f, 0.0f);
  if (colour == BOOT) glColor3fv(BOOT_COLOUR);
}

// Components from 1/256 to 255/256, drawn blue, green, red.
void SetRandomColour() {
  const float blue = static_cast<float>(NextRandom() % 128 + 128) / 256.0f;
  const float green = static_cast<float>(NextRandom() % 128 + 128) / 256.0f;
  const float red = static_cast<float>(NextRandom() % 128 + 128) / 256.0f;
  glColor3f(red, green, blue);
}

}  // namespace

void DrawConsoleFrame() {
  const int u = layout.layout_unit;
  const int w = display_width;
  const int h = display_height;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  for (const ConsoleRect& r : FRAME_RECTS) {
    SetFrameColour(r.colour);
    DrawRect(Resolve(r.x_from_right, r.x_units, w, u), Resolve(r.y_from_bottom, r.y_units, h, u),
             Resolve(r.w_from_width, r.w_units, w, u), Resolve(r.h_from_height, r.h_units, h, u));
  }
  // The label's texels are added in white over its ground.
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_ONE, GL_ONE);
  glVertexPointer(2, GL_INT, 0, layout.label_vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, LABEL_TEXCOORDS);
  glDrawArrays(GL_QUADS, 0, 4);
}

// One stripe per render row, most running below the window. A stripe keeps the
// colour of the one above unless a rule picks a new one; a split sits at a
// random multiple of 16 pixels. A negative split gives the left piece a
// negative width (culled) and the right piece the whole row. Renders narrower
// than 16 pixels have no column to pick, and split at 0.
void DrawLoadingStripes() {
  const int w = display_width;
  const int h = display_height;
  const int sh = layout.stripe_height;
  const int columns = w / 16;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  SetRandomColour();
  for (int i = 0; i < h; ++i) {
    const int y = i * sh;
    if (NextRandom() % 4 != 0) {
      DrawRect(0, y - sh, w, sh);
      continue;
    }
    if (NextRandom() % 4 == 0) SetRandomColour();
    const int pick = NextRandom();
    const int x = columns == 0 ? 0 : (pick % columns) * 16;
    DrawRect(0, y - sh, x, sh);
    if (NextRandom() % 8 == 0) SetRandomColour();
    DrawRect(x, y - sh, w - x, sh);
  }
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
}

// 16U square ending 2U from the right and bottom edges, each texel U x U.
void DrawBadge() {
  glLoadIdentity();
  glBlendFunc(GL_SRC_COLOR, GL_ONE);  // adds each texel's colour squared
  glTranslatef(static_cast<float>(display_width - layout.badge_size - layout.badge_margin),
               static_cast<float>(display_height - layout.badge_size - layout.badge_margin),
               0.0f);
  glColor3f(1.0f, 1.0f, 1.0f);
  glVertexPointer(2, GL_INT, 0, layout.badge_vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, BADGE_TEXCOORDS);
  glDrawArrays(GL_QUADS, 0, 4);
}
