// The visuals' defaults and ComputeLayoutMetrics, which derives every size and
// vertex array from display_width and display_height. Main thread only; needs
// no GL context.
#include "visuals/layout.h"

#include "shell/app_state.h"
#include "visuals/render_setup.h"

const float BOOT_COLOUR[3] = {0.3125f, 0.25f, 0.375f};
const float NOISE_QUAD[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
const float BADGE_TEXCOORDS[8] = {0.5625f, 1.0f, 0.5f, 1.0f, 0.5f, 0.9375f, 0.5625f, 0.9375f};
const float LABEL_TEXCOORDS[8] = {1.0f, 0.96875f, 1.0f, 1.0f, 0.75f, 1.0f, 0.75f, 0.96875f};
// Edge rows darken to an eighth; the rows a band height in are left alone.
const float BAND_COLOURS[32] = {
    0, 0, 0, 0.125f, 0, 0, 0, 0.125f, 0, 0, 0, 1.0f, 0, 0, 0, 1.0f,
    0, 0, 0, 1.0f,   0, 0, 0, 1.0f,   0, 0, 0, 0.125f, 0, 0, 0, 0.125f,
};

LayoutMetrics layout = {};

namespace {

void SetQuad(int32_t* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, int32_t x3, int32_t y3) {
  out[0] = x0;
  out[1] = y0;
  out[2] = x1;
  out[3] = y1;
  out[4] = x2;
  out[5] = y2;
  out[6] = x3;
  out[7] = y3;
}

}  // namespace

void ComputeLayoutMetrics() {
  const int w = display_width;
  const int h = display_height;
  LayoutMetrics& m = layout;
  const int u = w / 400;
  m.layout_unit = u;
  m.band_height = h / 4;
  // The single-precision 0.01 sits just below 0.01; the product is kept wider
  // than a float so that 500 rows give 4.99... and truncate to 4.
  m.stripe_height = static_cast<int>(static_cast<double>(h) * static_cast<double>(0.01f));
  m.badge_size = 16 * u;
  m.badge_margin = 2 * u;
  m.glyph_half_width = 2 * u;
  m.glyph_half_height = 4 * u;
  m.overlay_half_width = 2 * u;
  m.overlay_half_height = 4 * u;

  const int q = m.band_height;
  SetQuad(m.band_vertices, w, 0, 0, 0, 0, q, w, q);
  SetQuad(m.band_vertices + 8, w, h - q, 0, h - q, 0, h, w, h);
  SetQuad(m.badge_vertices, 16 * u, 0, 0, 0, 0, 16 * u, 16 * u, 16 * u);
  SetQuad(m.glyph_vertices, 2 * u, 4 * u, 2 * u, -4 * u, -2 * u, -4 * u, -2 * u, 4 * u);
  SetQuad(m.label_vertices, 33 * u, 9 * u, 33 * u, u, u, u, u, 9 * u);
  SetQuad(m.overlay_glyph_vertices, 2 * u, 4 * u, 2 * u, -4 * u, -2 * u, -4 * u, -2 * u,
          4 * u);
  SetQuad(m.screen_vertices, w, 0, 0, 0, 0, h, w, h);

  // The scan-line texture coordinate runs down the window: one texel per row.
  const float rows = static_cast<float>(h) / 256.0f;
  const float texel = 1.0f / 256.0f;
  const float texcoords[8] = {0.0f, texel, 0.0f, 0.0f, rows, 0.0f, rows, texel};
  for (int i = 0; i < 8; ++i) m.scanline_texcoords[i] = texcoords[i];
}
