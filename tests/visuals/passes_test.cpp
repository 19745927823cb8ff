// Each pass drawn alone into a real offscreen GL context at 800 x 500 (U = 2)
// and compared pixel by pixel with the picture that the layout's numbers fix.
#include <gtest/gtest.h>

#include <string>

#include "shell/app_state.h"
#include "shell/platform/platform.h"
#include "tests/visuals/frame_checks.h"
#include "tests/visuals/visual_scene.h"
#include "visuals/console.h"
#include "visuals/debug_overlay.h"
#include "visuals/layout.h"
#include "visuals/noise_passes.h"
#include "visuals/render_setup.h"
#include "visuals/text.h"
#include "visuals/timeline_state.h"

namespace {

constexpr int W = 800, H = 500;
const Rgb WHITE = {255, 255, 255}, BLACK = {0, 0, 0};
const Rgb BOOT = Bytes(0.3125f, 0.25f, 0.375f);  // (80, 64, 96)

// The frame function's state at the start of its orthographic passes.
void BeginOrthoPass(float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  SetOrtho(display_width, display_height);
  glBindTexture(GL_TEXTURE_2D, FONT_TEXTURE);
}

// The frame function's state at its perspective pass, on black.
void BeginPerspectivePass() {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  SetPerspective(display_width, display_height);
}

// One 4U x 8U glyph centred at (cx, cy) at U = 2: a texel is 1 x 2 pixels.
void PaintGlyph(Frame& frame, int cx, int cy, unsigned char c, Rgb (*combine)(Rgb, Rgb)) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgb texel = ProbeFontTexel((c % 16) * 8 + x, (c / 16) * 8 + y / 2);
      const int px = cx - 4 + x, py = cy - 8 + y;
      Put(frame, px, py, combine(frame.At(px, py), texel));
    }
  }
}

// The text as the layout places it: each carriage return sets the pen, glyph k
// of a line is centred 8 pixels (4U) further right.
void PaintText(Frame& frame, const std::string& text, bool centred) {
  int longest = 0, count = 0;
  for (char ch : text) {
    count = ch == '\r' ? 0 : count + 1;
    if (count > longest) longest = count;
  }
  int column = 0, line = -1, pen_x = 0, pen_y = 0;
  for (char ch : text) {
    ++column;
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c > 32) PaintGlyph(frame, pen_x + 8 * column, pen_y, c, Add);
    if (c == 13) {
      column = 0;
      ++line;
      pen_x = centred ? (W - 8 * longest) / 2 : 4;
      pen_y = centred ? (H - 8) / 2 : 30 + 16 * line;
    }
  }
}

class PassesAt800x500 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(OpenOffscreenGl(W, H)); }
  static void TearDownTestSuite() { CloseOffscreenGl(); }
  void SetUp() override { ResetVisuals(W, H); }
};

TEST_F(PassesAt800x500, ConsoleFrameRectanglesColoursAndLabel) {
  BeginOrthoPass(0.0f, 1.0f, 0.0f);
  DrawConsoleFrame();

  struct Rect {
    int x, y, w, h;
    Rgb colour;
  };
  const Rect rects[22] = {
      {0, 0, 747, 20, WHITE},     {749, 0, 22, 20, WHITE},    {773, 0, 22, 20, WHITE},
      {797, 0, 3, 20, WHITE},     {0, 20, 2, 480, WHITE},     {798, 20, 2, 480, WHITE},
      {2, 498, 796, 2, WHITE},    {2, 2, 64, 16, BOOT},       {69, 4, 675, 4, BOOT},
      {69, 12, 675, 4, BOOT},     {751, 2, 14, 12, BOOT},     {753, 4, 10, 8, WHITE},
      {755, 6, 14, 12, BLACK},    {775, 2, 14, 12, BLACK},    {779, 4, 14, 14, BOOT},
      {781, 6, 10, 10, WHITE},    {784, 482, 14, 16, WHITE},  {786, 484, 12, 14, BOOT},
      {792, 484, 8, 4, WHITE},    {786, 490, 4, 10, WHITE},   {788, 486, 2, 2, WHITE},
      {792, 490, 4, 6, WHITE},
  };
  Frame expected = SolidFrame(W, H, {0, 255, 0});
  for (const Rect& r : rects) FillRect(expected, r.x, r.y, r.w, r.h, r.colour);
  // The 64 x 8 label texels added over rectangle 8, each 1 x 2 pixels.
  for (int y = 2; y < 18; ++y) {
    for (int x = 2; x < 66; ++x) {
      Put(expected, x, y, Add(expected.At(x, y), ProbeFontTexel(192 + x - 2, (y - 2) / 2)));
    }
  }
  EXPECT_TRUE(FramesMatch(ReadFrame(), expected));
}

TEST_F(PassesAt800x500, BadgeAddsItsSquaredTexelsFrom764To796) {
  BeginOrthoPass(0.25f, 0.25f, 0.25f);
  DrawBadge();
  const Rgb ground = Bytes(0.25f, 0.25f, 0.25f);
  Frame expected = SolidFrame(W, H, ground);
  for (int y = 464; y < 496; ++y) {
    for (int x = 764; x < 796; ++x) {
      // 0 and 255 texels square to themselves; each texel is U x U.
      Put(expected, x, y, Add(ground, ProbeFontTexel(128 + (x - 764) / 2, (y - 464) / 2)));
    }
  }
  EXPECT_TRUE(FramesMatch(ReadFrame(), expected));
}

TEST_F(PassesAt800x500, DarkBandsScaleTheEdgesByAnEighthRisingToOne) {
  BeginOrthoPass(1.0f, 1.0f, 1.0f);
  DrawDarkBands();
  Frame expected = SolidFrame(W, H, WHITE);
  for (int y = 0; y < H; ++y) {
    const float from_edge = y < H / 2 ? y + 0.5f : H - y - 0.5f;
    const float factor = from_edge >= 125 ? 1.0f : 0.125f + 0.875f * from_edge / 125.0f;
    for (int x = 0; x < W; ++x) Put(expected, x, y, Bytes(factor, factor, factor));
  }
  EXPECT_TRUE(FramesMatch(ReadFrame(), expected, 1));
  // The edges themselves: an eighth of white.
  EXPECT_NEAR(ReadFrame().At(400, 0).r, 32, 1);
  EXPECT_NEAR(ReadFrame().At(400, H - 1).r, 32, 1);
}

TEST_F(PassesAt800x500, ScanLinesMultiplyRowsByTheBottomTexelRow) {
  BeginOrthoPass(0.5f, 0.5f, 0.5f);
  DrawScanlines();
  // Row y samples texel y mod 256 of the bottom row: 0 on even, 128 on odd.
  Frame expected = SolidFrame(W, H, BLACK);
  for (int y = 0; y < H; ++y) {
    const int v = (y % 256) % 2 == 0 ? 96 : 160;  // 128 x 0.75, 128 x (0.75 + 128/255)
    FillRect(expected, 0, y, W, 1, {v, v, v});
  }
  EXPECT_TRUE(FramesMatch(ReadFrame(), expected, 1));
}

TEST_F(PassesAt800x500, GlyphCellsLandWhereTheirCodesPointInBothPlacements) {
  // Codes from both halves of the grid, the block 127 and 169 included; empty
  // lines advance the line and draw nothing.
  const std::string boot = "\r!Az\x7f~\r\r\xa9 0\xff";
  BeginOrthoPass(0.0f, 0.0f, 0.0f);
  text_state.text_pointer = boot.c_str();
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(1.0f, 1.0f, 1.0f);
  DrawText(PLACE_BOOT_TEXT);
  Frame expected = SolidFrame(W, H, BLACK);
  PaintText(expected, boot, false);
  EXPECT_TRUE(FramesMatch(ReadFrame(), expected));

  BeginOrthoPass(0.0f, 0.0f, 0.0f);
  DrawEndText();
  expected = SolidFrame(W, H, BLACK);
  PaintText(expected, "\rall noise by vand", true);
  EXPECT_TRUE(FramesMatch(ReadFrame(), expected));
  EXPECT_EQ(text_state.pen_x, 332.0f);  // (800 - 8 x 17) / 2
  EXPECT_EQ(text_state.pen_y, 246.0f);  // (500 - 8) / 2
}

TEST_F(PassesAt800x500, GlyphTexcoordsNameTheCellOfTheCode) {
  struct Case {
    unsigned int code;
    float u, t;  // the cell's left edge and top
  };
  for (const Case c : {Case{0, 0.0f, 1.0f}, Case{65, 0.03125f, 0.875f},
                       Case{169, 0.28125f, 0.6875f}, Case{255, 0.46875f, 0.53125f}}) {
    float out[8];
    GlyphTexcoords(c.code, out);
    const float expected[8] = {c.u + 0.03125f, c.t - 0.03125f, c.u + 0.03125f, c.t,
                               c.u,            c.t,            c.u,            c.t - 0.03125f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << c.code << " " << i;
  }
}

TEST_F(PassesAt800x500, DebugOverlayLinesStartAtTheSameColumn) {
  display_width = W;
  BeginOrthoPass(0.0f, 0.0f, 0.0f);
  DrawDebugOverlay();
  char text[DEBUG_TEXT_CAPACITY];
  FormatDebugOverlay(text, sizeof(text));
  // First glyph of line k centred at (6U, 7U + 8U k), 4U apart, in 20 % grey.
  Frame expected = SolidFrame(W, H, BLACK);
  int column = 0, line = 0;
  for (const char* p = text; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      ++line;
      column = 0;
      continue;
    }
    if (c > 32) {
      PaintGlyph(expected, 12 + 8 * column, 14 + 16 * line, c, [](Rgb, Rgb texel) {
        return Bytes(texel.r * 0.2f / 255, texel.g * 0.2f / 255, texel.b * 0.2f / 255);
      });
    }
    ++column;
  }
  EXPECT_TRUE(FramesMatch(ReadFrame(), expected, 1));
}

TEST_F(PassesAt800x500, NoiseLayersCoverTheViewAtTheBaseAngleAndVanishAtZero) {
  UploadNoise(NoiseFixture::WHITE);
  timeline.noise_gain = 0.05f;
  timeline.fade_level = 1.0f;
  struct Case {
    float field_of_view;
    bool covered;
  };
  for (const Case c : {Case{80.0f, true}, Case{0.0f, false}, Case{5.0f, true}}) {
    SCOPED_TRACE(c.field_of_view);
    timeline.field_of_view = c.field_of_view;
    BeginPerspectivePass();
    DrawNoiseLayers();
    const Frame frame = ReadFrame();
    int lit = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) lit += frame.At(x, y).r > 0 ? 1 : 0;
    }
    EXPECT_EQ(lit, c.covered ? W * H : 0);
    // Sixteen layers of 0.05 each, on white texels.
    if (c.covered) {
      EXPECT_NEAR(frame.At(400, 250).r, 16 * 0.05 * 255, 8);
    }
  }
}

TEST_F(PassesAt800x500, FadedNoiseAddsOnlyItsBlueTint) {
  UploadNoise(NoiseFixture::WHITE);
  timeline.noise_gain = 0.05f;
  timeline.fade_level = 0.0f;
  BeginPerspectivePass();
  DrawNoiseLayers();
  EXPECT_EQ(timeline.noise_level, 0.0f);
  const Rgb centre = ReadFrame().At(400, 250);
  EXPECT_EQ(centre.r, 0);
  EXPECT_EQ(centre.g, 0);
  EXPECT_NEAR(centre.b, 16 * 0.005 * 255, 5);
}

TEST_F(PassesAt800x500, JitterMovesTheNoiseAndWholeOffsetsHoldItStill) {
  timeline.noise_gain = 0.05f;
  timeline.fade_level = 1.0f;
  auto draw = []() {
    BeginPerspectivePass();
    DrawNoiseLayers();
    return ReadFrame();
  };
  timeline.noise_jitter_on = 1;
  const Frame first = draw();
  EXPECT_FALSE(FramesMatch(draw(), first));

  // Still noise at the end text's whole-pixel pen stands still, and is the
  // picture of offset 0 but for pixels on texel borders, where coordinates
  // that large interpolate a little off; half a texture shifts nearly all.
  timeline.noise_jitter_on = 0;
  noise_offset_u = 332.0f;
  noise_offset_v = 246.0f;
  const Frame still = draw();
  EXPECT_TRUE(FramesMatch(draw(), still));
  EXPECT_EQ(noise_offset_u, 332.0f);
  noise_offset_u = noise_offset_v = 0.0f;
  const Frame at_zero = draw();
  EXPECT_LT(CountDiffering(still, at_zero), W * H / 5);
  noise_offset_u = noise_offset_v = 0.5f;
  EXPECT_GT(CountDiffering(draw(), at_zero), W * H * 4 / 5);
}

TEST_F(PassesAt800x500, FlashLiftsThePictureByItsLevel) {
  BeginOrthoPass(0.25f, 0.0f, 0.5f);
  DrawFlash(0.5f);
  EXPECT_TRUE(FramesMatch(ReadFrame(), SolidFrame(W, H, Bytes(0.75f, 0.5f, 1.0f)), 1));
}

TEST(PassesBelowUnitWidth, UnitSizedPiecesCollapseWhileFullWindowPassesCover) {
  ASSERT_TRUE(OpenOffscreenGl(399, 300));
  ResetVisuals(399, 300);
  BeginOrthoPass(0.0f, 0.0f, 0.0f);
  DrawBootText();
  DrawBadge();
  DrawDebugOverlay();
  EXPECT_TRUE(FramesMatch(ReadFrame(), SolidFrame(399, 300, BLACK)));
  DrawFlash(1.0f);
  EXPECT_TRUE(FramesMatch(ReadFrame(), SolidFrame(399, 300, WHITE)));
  CloseOffscreenGl();
}

TEST(PassesAtUnitThree, HalfUnitProductsOfTheTopBarTruncate) {
  ASSERT_TRUE(OpenOffscreenGl(1280, 300));
  ResetVisuals(1280, 300);
  BeginOrthoPass(0.0f, 1.0f, 0.0f);
  DrawConsoleFrame();
  // Row 1 crosses only the top bar: trunc(26.5 x 3) = 79, trunc(76.5) = 76,
  // trunc(40.5) = 40, trunc(1.5 x 3) = 4.
  struct Run {
    int from, to;  // inclusive
    bool white;
  };
  const Run runs[] = {{0, 1200, true},     {1201, 1203, false}, {1204, 1236, true},
                      {1237, 1239, false}, {1240, 1272, true},  {1273, 1275, false},
                      {1276, 1279, true}};
  const Frame frame = ReadFrame();
  for (const Run& run : runs) {
    for (int x = run.from; x <= run.to; ++x) {
      ASSERT_EQ(frame.At(x, 1), run.white ? WHITE : (Rgb{0, 255, 0})) << x;
    }
  }
  CloseOffscreenGl();
}

TEST(PassesBelowSixteenPixels, StripesSplitAtZero) {
  ASSERT_TRUE(OpenOffscreenGl(8, 300));
  ResetVisuals(8, 300);
  BeginOrthoPass(0.0f, 1.0f, 0.0f);
  DrawLoadingStripes();
  // Every row is striped; no division by a zero column count.
  const Frame frame = ReadFrame();
  for (int y = 0; y < 300; ++y) EXPECT_NE(frame.At(4, y), (Rgb{0, 255, 0})) << y;
  CloseOffscreenGl();
}

}  // namespace
