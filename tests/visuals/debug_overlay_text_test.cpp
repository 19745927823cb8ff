// The debug overlay's text: 13 framed lines of 17 characters, the values in
// their fields, and the lines that grow when a value does not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/app_state.h"
#include "visuals/debug_overlay.h"
#include "visuals/layout.h"
#include "visuals/render_frame.h"
#include "visuals/render_setup.h"
#include "visuals/timeline_state.h"

namespace {

// Fills the global display size, frame rates and timeline with known values, has
// FormatDebugOverlay print them, and compares the resulting lines exactly. SetUp restores those
// globals before each test, so a test sets only what it changes. OverlayLines does the formatting
// and splitting, and Framed builds an expected line from its inner text, padding included.
const std::string BLOCK = "\x7f";

std::string Framed(const std::string& inside) { return BLOCK + inside + BLOCK; }

// Text without a final newline gives one entry per line; a trailing newline would add an empty
// last entry and break the 13-line expectations. Starting with one entry keeps back() valid from
// the first character.
std::vector<std::string> OverlayLines() {
  char buffer[DEBUG_TEXT_CAPACITY];
  const int length = FormatDebugOverlay(buffer, sizeof(buffer));
  // Strictly less, so the terminating null fits too.
  EXPECT_LT(length, static_cast<int>(sizeof(buffer)));
  std::vector<std::string> lines(1);
  for (int i = 0; i < length; ++i) {
    if (buffer[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += buffer[i];
    }
  }
  return lines;
}

class DebugOverlayText : public ::testing::Test {
 protected:
  void SetUp() override {
    display_width = 800;
    display_height = 500;
    // Runs after the display size is set, because the layout is derived from it.
    ComputeLayoutMetrics();
    timeline = TimelineState{};
    fps_min = 32768.0f;
    fps_max = 0.0f;
  }
};

// With the default timeline, order and row are both -1, so "music=-1--1" is -1, a dash, then -1.
// The maximum 61.25 is exact in binary, and the tie rounds to the even digit: 61.2.
TEST_F(DebugOverlayText, BeforeTheMusicShowsMinusOneAndTheResetMinimum) {
  timeline.fps = 59.94f;
  timeline.fps_average = 60.0f;
  fps_max = 61.25f;
  const std::vector<std::string> lines = OverlayLines();
  const std::vector<std::string> expected = {
      std::string(5, '\x7f') + " DEBUG " + std::string(5, '\x7f'),
      Framed(" width=800     "),
      Framed(" height=500    "),
      Framed(" 2d ratio=2    "),
      Framed(" fps=59.9      "),
      Framed(" average=60.0  "),
      // After a reset the minimum is wider than its field and lengthens its line.
      Framed(" fps min=32768.0 "),
      Framed(" fps max=61.2  "),
      Framed(" music=-1--1   "),
      Framed(" timer=0.000   "),
      Framed(" ord=0.000     "),
      Framed(" loop=-1       "),
      std::string(17, '\x7f'),
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(DebugOverlayText, ValuesThatFitKeepEveryLineSeventeenWide) {
  display_width = 1920;
  display_height = 1080;
  // Without this second call the ratio line would still show the 2 computed for width 800 in
  // SetUp.
  ComputeLayoutMetrics();
  timeline.fps = 144.5f;
  timeline.fps_average = 120.25f;
  fps_min = 3.0f;
  fps_max = 999.9f;
  timeline.current_order = 2;
  timeline.current_row = 7;
  timeline.music_time_ms = 65432;
  timeline.order_duration_ms = 14448.0f;
  const std::vector<std::string> lines = OverlayLines();
  // Stops the test here on a wrong count, since the checks below index up to lines[10].
  ASSERT_EQ(lines.size(), 13u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), 17u) << line;
    EXPECT_EQ(line.front(), '\x7f');
    EXPECT_EQ(line.back(), '\x7f');
  }
  EXPECT_EQ(lines[1], Framed(" width=1920    "));
  EXPECT_EQ(lines[3], Framed(" 2d ratio=4    "));
  EXPECT_EQ(lines[4], Framed(" fps=144.5     "));
  EXPECT_EQ(lines[8], Framed(" music=02-07   "));
  EXPECT_EQ(lines[9], Framed(" timer=65.432  "));
  EXPECT_EQ(lines[10], Framed(" ord=14.448    "));
}

// After about 90 minutes of music the single-precision product prints one
// thousandth above the exact one (5386.937).
TEST_F(DebugOverlayText, SecondsAreFormedInSinglePrecision) {
  // The value is below 2^24, so a float holds it exactly and the error comes from scaling to
  // seconds. Floats near 5387 lie 1/2048 apart: the one nearest the exact result, 5386.93701,
  // would print .937, but the product lands on the next, 5386.9375, which prints .938. Dividing by
  // 1000.0f would therefore fail this test.
  timeline.music_time_ms = 5386937;
  timeline.order_duration_ms = 5386937.0f;
  const std::vector<std::string> lines = OverlayLines();
  EXPECT_EQ(lines[9], Framed(" timer=5386.938 "));
  EXPECT_EQ(lines[10], Framed(" ord=5386.938   "));
}

TEST_F(DebugOverlayText, FiveDigitWidthPushesItsFrameRight) {
  display_width = 12800;
  const std::vector<std::string> lines = OverlayLines();
  EXPECT_EQ(lines[1], Framed(" width=12800    "));
}

}  // namespace
