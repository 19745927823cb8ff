// The passes that treat the whole picture: perspective noise layers, dark
// bands, white flash and the scan-line pass. Main thread, GL context current,
// vertex and texture-coordinate arrays enabled.
#pragma once

// The noise layers' texture offset is the text pen's storage (text.h): while
// the jitter is off it holds the whole-pixel pen the end text left, and whole
// offsets of a repeating texture leave the noise still.
extern float& noise_offset_u;
extern float& noise_offset_v;
extern float noise_texcoords[8];

// Under the perspective projection.
void DrawNoiseLayers();
// Under the orthographic projection with the font texture bound.
void DrawDarkBands();
void DrawFlash(float level);
void DrawScanlines();
