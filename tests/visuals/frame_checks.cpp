// Expected pictures and their comparison.
#include "tests/visuals/frame_checks.h"

#include <math.h>
#include <stdlib.h>

#include <sstream>

// Paints expected pictures pixel by pixel and compares them with rendered ones. SolidFrame
// allocates the canvas, and it and FillRect write through Put, which does the clipping, so shapes
// may hang over an edge. Later painting replaces earlier colour; a blended result has to be
// computed first, with Add.
Frame SolidFrame(int width, int height, Rgb colour) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) Put(frame, x, y, colour);
  }
  return frame;
}

// Channels must already lie in 0..255, as the cast to a byte would wrap 256 to 0.
void Put(Frame& frame, int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
  uint8_t* p = &frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
  p[0] = static_cast<uint8_t>(colour.r);
  p[1] = static_cast<uint8_t>(colour.g);
  p[2] = static_cast<uint8_t>(colour.b);
  p[3] = 255;
}

// The right and bottom edges are exclusive, and a zero or negative size paints nothing.
void FillRect(Frame& frame, int x, int y, int w, int h, Rgb colour) {
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) Put(frame, i, j, colour);
  }
}

Rgb Add(Rgb a, Rgb b) {
  // Only the upper end is limited: 200 + 100 gives 255.
  auto clamp = [](int v) { return v > 255 ? 255 : v; };
  return {clamp(a.r + b.r), clamp(a.g + b.g), clamp(a.b + b.b)};
}

// Rounds to nearest with halves away from zero, so 0.5 becomes 127.5 and then 128. Inputs outside
// [0, 1] are not clamped.
Rgb Bytes(float r, float g, float b) {
  return {static_cast<int>(lroundf(r * 255.0f)), static_cast<int>(lroundf(g * 255.0f)),
          static_cast<int>(lroundf(b * 255.0f))};
}

::testing::AssertionResult FramesMatch(const Frame& actual, const Frame& expected, int tolerance) {
  // Checked first because the loop reads both frames at the same coordinates.
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure() << "size differs";
  }
  std::ostringstream report;
  int bad = 0;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      // At returns no alpha, so alpha differences go unnoticed.
      const Rgb a = actual.At(x, y), e = expected.At(x, y);
      if (abs(a.r - e.r) <= tolerance && abs(a.g - e.g) <= tolerance &&
          abs(a.b - e.b) <= tolerance) {
        continue;
      }
      // Limits the message to eight pixels, while the count still covers them all.
      if (bad < 8) {
        report << " (" << x << "," << y << ") is " << a.r << "," << a.g << "," << a.b
               << " not " << e.r << "," << e.g << "," << e.b << ";";
      }
      ++bad;
    }
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << " pixels differ:" << report.str();
}

// Both frames must have the same size, as the loop bounds come from the first alone.
int CountDiffering(const Frame& a, const Frame& b) {
  int count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) count += a.At(x, y) == b.At(x, y) ? 0 : 1;
  }
  return count;
}
