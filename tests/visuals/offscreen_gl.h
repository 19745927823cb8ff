// An offscreen OpenGL context on Mesa's OSMesa for rendering the visuals in
// tests and benchmarks, with pixel read-back in window rows counted from the
// top, as the visuals count them. One context at a time, on the calling thread.
#pragma once

#include <stdint.h>

#include <vector>

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // top row first
  Rgb At(int x, int y) const;
};

// Makes a width x height RGBA context with a 16-bit depth buffer current.
// Pixels are bit-exact from run to run only with LP_NUM_THREADS=0, which this
// sets before the first context is made.
bool OpenOffscreenGl(int width, int height);
void CloseOffscreenGl();
// glFinish, then the whole picture.
Frame ReadFrame();
bool SaveFrame(const Frame& frame, const char* path);
