// Noise layers, dark bands, flash and scan lines, each drawn from client
// arrays with glDrawArrays. Main thread, GL context current. Reads the
// timeline's flags and levels, the layout's arrays and NextRandom.
#include "visuals/noise_passes.h"

#include "shell/platform/platform.h"
#include "visuals/layout.h"
#include "visuals/random.h"
#include "visuals/text.h"
#include "visuals/timeline_state.h"

float& noise_offset_u = text_state.pen_x;
float& noise_offset_v = text_state.pen_y;
float noise_texcoords[8] = {};

namespace {
float noise_depth = -5.0f;
}  // namespace

// Sixteen layers at one depth, each scaled a little more than the one before:
// added together they smear the noise outward, faintly blue.
void DrawNoiseLayers() {
  noise_depth = -5.0f;
  if (timeline.noise_jitter_on) {
    noise_offset_u = static_cast<float>(NextRandom() % 256) / 256.0f;
    noise_offset_v = static_cast<float>(NextRandom() % 256) / 256.0f;
  }
  // The texture repeats 2 x 2 across a layer, mirrored left to right.
  const float u = noise_offset_u;
  const float v = noise_offset_v;
  const float texcoords[8] = {u + 2, v, u, v, u, v + 2, u + 2, v + 2};
  for (int i = 0; i < 8; ++i) noise_texcoords[i] = texcoords[i];
  timeline.noise_level = timeline.noise_gain * timeline.fade_level;
  const float level = timeline.noise_level;

  glBindTexture(GL_TEXTURE_2D, NOISE_TEXTURE);
  glVertexPointer(2, GL_FLOAT, 0, NOISE_QUAD);
  glTexCoordPointer(2, GL_FLOAT, 0, noise_texcoords);
  glBlendFunc(GL_ONE, GL_ONE);  // additive
  glColor3f(level, level, level + 0.005f);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, noise_depth);
  glScalef(8.0f, 8.0f, 0.0f);
  for (float layer = 0.0f; layer < LAYER_COUNT; layer += 1.0f) {
    glScalef(1.0015f, 1.0015f, 0.0f);
    glDrawArrays(GL_QUADS, 0, 4);
  }
}

// Untextured: the texture-coordinate array is off while the bands' 8
// vertices are drawn, since the array left bound holds only 4 pairs.
void DrawDarkBands() {
  glDisable(GL_TEXTURE_2D);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glLoadIdentity();
  // Black source: the picture times the interpolated alpha.
  glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
  glVertexPointer(2, GL_INT, 0, layout.band_vertices);
  glColorPointer(4, GL_FLOAT, 0, BAND_COLOURS);
  glDrawArrays(GL_QUADS, 0, 8);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnable(GL_TEXTURE_2D);
}

// Lifts the whole picture by level.
void DrawFlash(float level) {
  glDisable(GL_TEXTURE_2D);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(level, level, level);
  glLoadIdentity();
  glVertexPointer(2, GL_INT, 0, layout.screen_vertices);
  glDrawArrays(GL_QUADS, 0, 4);
  glEnable(GL_TEXTURE_2D);
}

// Window row y samples texel (y mod 256) of the font texture's bottom row; the
// picture is multiplied by texel + 0.75: 0.75 over a 0 texel, about 1.25 over
// a 128 texel.
void DrawScanlines() {
  glLoadIdentity();
  glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 0.75f);
  glVertexPointer(2, GL_INT, 0, layout.screen_vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, layout.scanline_texcoords);
  glDrawArrays(GL_QUADS, 0, 4);
}
