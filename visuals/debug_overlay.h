// The debug overlay: render size, frame-rate statistics and music position in
// 20 % grey glyphs at the top left. Main thread.
#pragma once

#include <stddef.h>

constexpr size_t DEBUG_TEXT_CAPACITY = 592;

// Nothing changes it; the overlay's loop line shows -1.
extern int loop_count;
// The texture coordinates of the glyph being drawn.
extern float overlay_texcoords[8];

// The overlay's 13 lines, joined by line feeds, framed by code-127 blocks,
// and a line with song_note (shell/app_state.h) after them when it is set.
// Returns the length snprintf reports (the text is cut at size - 1 bytes).
int FormatDebugOverlay(char* buffer, size_t size);
// Needs the GL context, the orthographic projection and the font texture bound.
void DrawDebugOverlay();
