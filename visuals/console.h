// The flat, pixel-aligned pieces: the boot console's frame and title label,
// the loading stripes and the badge. Main thread, GL context current,
// orthographic projection, font texture bound.
#pragma once

// Frame and label; leaves additive blending and white for the boot text.
void DrawConsoleFrame();
void DrawLoadingStripes();
void DrawBadge();
