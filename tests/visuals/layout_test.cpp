// Layout metrics and vertex arrays derived from the render size.
#include <gtest/gtest.h>

#include <vector>

#include "shell/app_state.h"
#include "visuals/layout.h"
#include "visuals/render_setup.h"

namespace {

// Sets the global display size, runs ComputeLayoutMetrics and checks the global layout it fills.
// One test varies the width, which drives the unit-based sizes, and the other the height, which
// drives bands, stripes and scan lines. Ints copies a vertex array into a vector so that a whole
// quad is compared and printed at once; its count must not exceed the array's length.
std::vector<int> Ints(const int32_t* values, int count) { return {values, values + count}; }

TEST(LayoutMetrics, UnitSizesFollowTheWidth) {
  struct Case {
    int width;
    int unit;
  };
  // The units equal width / 400 rounded down: 1280 / 400 = 3.2 gives 3. Width 399 gives 0, which
  // shrinks every unit-sized quad to a point.
  for (const Case c : {Case{399, 0}, Case{800, 2}, Case{1280, 3}, Case{1920, 4}}) {
    SCOPED_TRACE(c.width);
    display_width = c.width;
    display_height = 500;
    ComputeLayoutMetrics();
    const int u = c.unit;
    EXPECT_EQ(layout.layout_unit, u);
    EXPECT_EQ(layout.badge_size, 16 * u);
    EXPECT_EQ(layout.badge_margin, 2 * u);
    EXPECT_EQ(layout.glyph_half_width, 2 * u);
    EXPECT_EQ(layout.glyph_half_height, 4 * u);
    EXPECT_EQ(layout.overlay_half_width, 2 * u);
    EXPECT_EQ(layout.overlay_half_height, 4 * u);
    EXPECT_EQ(Ints(layout.badge_vertices, 8), (std::vector<int>{16 * u, 0, 0, 0, 0, 16 * u, 16 * u, 16 * u}));
    // Centred on the origin, unlike the badge, which starts there.
    EXPECT_EQ(Ints(layout.glyph_vertices, 8),
              (std::vector<int>{2 * u, 4 * u, 2 * u, -4 * u, -2 * u, -4 * u, -2 * u, 4 * u}));
    EXPECT_EQ(Ints(layout.overlay_glyph_vertices, 8), Ints(layout.glyph_vertices, 8));
    // A quad of 32 by 8 units, set one unit in from the left and top.
    EXPECT_EQ(Ints(layout.label_vertices, 8), (std::vector<int>{33 * u, 9 * u, 33 * u, u, u, u, u, 9 * u}));
    // The full-window quad covers the window whatever the unit.
    EXPECT_EQ(Ints(layout.screen_vertices, 8), (std::vector<int>{c.width, 0, 0, 0, 0, 500, c.width, 500}));
  }
}

TEST(LayoutMetrics, BandsStripesAndScanLinesFollowTheHeight) {
  struct Case {
    int height;
    int band;
    int stripe;  // 500 rows give 4.99..., truncated
  };
  for (const Case c : {Case{500, 125, 4}, Case{1024, 256, 10}, Case{1080, 270, 10}}) {
    SCOPED_TRACE(c.height);
    display_width = 800;
    display_height = c.height;
    ComputeLayoutMetrics();
    const int h = c.height, q = c.band;
    EXPECT_EQ(layout.band_height, q);
    EXPECT_EQ(layout.stripe_height, c.stripe);
    // Two quads in one array, four corners each: the top band from 0 to q, then the bottom band
    // from h - q to h.
    EXPECT_EQ(Ints(layout.band_vertices, 16),
              (std::vector<int>{800, 0, 0, 0, 0, q, 800, q, 800, h - q, 0, h - q, 0, h, 800, h}));
    // The first coordinate grows by 1 per 256 rows, so 500 rows reach 1.953125. Corners follow the
    // order of screen_vertices, which makes it run down the window while the second spans 1/256
    // across.
    const float rows = static_cast<float>(h) / 256.0f;
    const float expected[8] = {0, 1.0f / 256, 0, 0, rows, 0, rows, 1.0f / 256};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(layout.scanline_texcoords[i], expected[i]) << i;
  }
}

}  // namespace
