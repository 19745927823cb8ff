// Render set-up: layout metrics from the render size, GL state and textures
// per context, the two projections and the one-quad helper. Main thread only.
#pragma once

// From display_width and display_height; needs no GL context.
void ComputeLayoutMetrics();
// GL state, the font and noise textures, a new frame timer, the passes
// primed (PrimeDrawPaths). Returns 1.
int InitRenderState();
int LoadTexture(int resource_id, int wrap, int filter);
void SetPerspective(int width, int height);
void SetOrtho(int width, int height);
void DrawRect(int x, int y, int w, int h);
