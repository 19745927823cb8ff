// The frame function: clock, frame-rate statistics, start sequence, the
// music-driven timeline and the fixed order of passes. Main thread only.
#pragma once

#include <stdint.h>

// Frame-rate statistics; reset by the Return key and at window creation.
extern int frame_count;
extern float fps_sum;
extern float fps_min;
extern float fps_max;

// Draws one picture into the back buffer. Always returns 1.
int RenderFrame();
// Each pass drawn once with the context's first state, then cleared; no state
// outside GL changes. Called by InitRenderState.
void PrimeDrawPaths();
