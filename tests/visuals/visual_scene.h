// Test scenes for the visuals: a fresh state at a given render size in the
// offscreen context, the fixture textures, and frames driven by the fake clock
// and fake playback. Test main thread.
#pragma once

#include <stdint.h>

#include "tests/visuals/offscreen_gl.h"

// The font texture's fixture: inside the glyph grid each texel holds its own
// coordinates (red = 2 x column, green = 2 x row from the top, blue = 255), so
// a drawn pixel names the texel it came from. The badge and label regions
// hold a hashed pattern of 0 and 255 per channel (any shift of the sampled
// region shows), the bottom row alternates 0 and 128 as the real font's does,
// and the rest is black.
Rgb ProbeFontTexel(int column, int row_from_top);

enum class NoiseFixture { BLACK, WHITE, GRAIN };

// Binds the fixtures to the texture names the visuals use.
void UploadProbeFont();
void UploadNoise(NoiseFixture kind);

// Everything back to its start values at this render size: layout metrics,
// the timeline, text and random state, statistics, keys' flags, the fakes;
// then the GL state and frame timer that the render set-up makes (the textures
// come from the fixtures above, not from resources). Needs a current context.
void ResetVisuals(int width, int height);

// Sets the fake clock and draws one frame.
void RenderAt(double seconds);
