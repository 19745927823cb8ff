// Expected pictures painted on the CPU from the numbers the layout fixes, and
// their comparison with what GL drew. Test code only.
#pragma once

#include <gtest/gtest.h>

#include "tests/visuals/offscreen_gl.h"

Frame SolidFrame(int width, int height, Rgb colour);
void Put(Frame& frame, int x, int y, Rgb colour);
void FillRect(Frame& frame, int x, int y, int w, int h, Rgb colour);
Rgb Add(Rgb a, Rgb b);  // clamped per channel, as additive blending is

// Every pixel within tolerance per channel; names the first few that are not.
::testing::AssertionResult FramesMatch(const Frame& actual, const Frame& expected,
                                       int tolerance = 0);

// Pixels that differ at all.
int CountDiffering(const Frame& a, const Frame& b);

// A colour in [0, 1] as the framebuffer stores it.
Rgb Bytes(float r, float g, float b);
