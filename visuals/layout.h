// The visuals' fixed defaults and the layout metrics and vertex arrays that
// follow the render size. Main thread only; ComputeLayoutMetrics runs at each
// display window creation, before any GL context exists.
#pragma once

#include <stdint.h>

constexpr float BASE_FIELD_OF_VIEW = 80.0f;  // degrees, vertical
constexpr double NEAR_PLANE = 0.5;
constexpr double FAR_PLANE = 1000.0;
constexpr float STRIPES_START_SECONDS = 1.0f;
constexpr float LAYER_COUNT = 16.0f;

// Texture object names are the bitmaps' resource IDs.
constexpr int FONT_TEXTURE = 259;
constexpr int NOISE_TEXTURE = 286;

extern const float BOOT_COLOUR[3];
extern const float NOISE_QUAD[8];
extern const float BADGE_TEXCOORDS[8];
extern const float LABEL_TEXCOORDS[8];
extern const float BAND_COLOURS[32];

// Window pixels, y downward. Every quad lists right-top, left-top, left-bottom,
// right-bottom on screen: counter-clockwise in GL's window space, so front-facing.
struct LayoutMetrics {
  int layout_unit;  // W / 400: one unit of every unit-based size
  int band_height;
  int stripe_height;
  int badge_size;
  int badge_margin;
  int glyph_half_width;
  int glyph_half_height;
  int overlay_half_width;
  int overlay_half_height;
  int32_t band_vertices[16];
  int32_t badge_vertices[8];
  int32_t glyph_vertices[8];
  int32_t label_vertices[8];
  int32_t overlay_glyph_vertices[8];
  int32_t screen_vertices[8];
  float scanline_texcoords[8];
};

extern LayoutMetrics layout;
