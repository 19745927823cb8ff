// Fixture textures and scene reset for the visuals' tests and bench.
#include "tests/visuals/visual_scene.h"

#include <vector>

#include "assets/texts.h"
#include "shell/app_state.h"
#include "shell/frame_timer.h"
#include "shell/platform/platform.h"
#include "tests/support/fake_clock/fake_clock.h"
#include "tests/support/fake_playback/fake_playback.h"
#include "visuals/layout.h"
#include "visuals/random.h"
#include "visuals/render_frame.h"
#include "visuals/render_setup.h"
#include "visuals/text.h"
#include "visuals/timeline_state.h"

namespace {

// Mixes the coordinates and channel in unsigned arithmetic, where overflow wraps by definition,
// then stretches the lowest bit to a full 0 or 255. The same texel gives the same value on each
// run, so the fixtures are repeatable.
uint8_t HashBit(int x, int y, int channel) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(channel) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 1u) ? 255 : 0;
}

// Rows top-down in, texture rows bottom-up out, as a bottom-up bitmap has them.
void Upload(int name, Rgb (*texel)(int, int)) {
  std::vector<uint8_t> pixels(256 * 256 * 3);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const Rgb c = texel(x, y);
      // Flips the rows: texel (0, 0), the top left, lands at byte (255 * 256 + 0) * 3 = 195840,
      // the start of the last row.
      uint8_t* p = &pixels[((255 - y) * 256 + x) * 3];
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
    }
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // OpenGL copies the pixels during this call, so the vector may go when the function returns.
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // No mipmaps are uploaded, and the default minifying filter would need them. Nearest sampling
  // also keeps texel values unblended, which the coordinate colours depend on.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

Rgb BlackNoise(int, int) { return {0, 0, 0}; }
Rgb WhiteNoise(int, int) { return {255, 255, 255}; }
Rgb GrainNoise(int x, int y) {
  // Each hash is 0 or 255, so the masks give one of eight greys: hashes 255, 0, 255 make 0x80 |
  // 0x3F = 191.
  const int v = (HashBit(x, y, 0) & 0x80) | (HashBit(x, y, 1) & 0x40) | (HashBit(x, y, 2) & 0x3F);
  return {v, v, v};
}

}  // namespace

Rgb ProbeFontTexel(int column, int row_from_top) {
  const int x = column, y = row_from_top;
  // The largest value is 2 * 127 = 254, so it fits a byte and halving recovers the coordinate:
  // (20, 40, 255) is column 10, row 20.
  if (x < 128 && y < 128) return {2 * x, 2 * y, 255};
  const bool badge = x >= 128 && x < 144 && y < 16;
  const bool label = x >= 192 && y < 8;
  if (badge || label) return {HashBit(x, y, 0), HashBit(x, y, 1), HashBit(x, y, 2)};
  if (y == 255) {
    const int v = (x & 1) ? 128 : 0;
    return {v, v, v};
  }
  return {0, 0, 0};
}

void UploadProbeFont() { Upload(FONT_TEXTURE, ProbeFontTexel); }

// Replaces the current noise texture. ResetVisuals uploads GRAIN, so choose another kind after the
// reset.
void UploadNoise(NoiseFixture kind) {
  if (kind == NoiseFixture::BLACK) Upload(NOISE_TEXTURE, BlackNoise);
  if (kind == NoiseFixture::WHITE) Upload(NOISE_TEXTURE, WhiteNoise);
  if (kind == NoiseFixture::GRAIN) Upload(NOISE_TEXTURE, GrainNoise);
}

void ResetVisuals(int width, int height) {
  display_width = width;
  display_height = height;
  ComputeLayoutMetrics();
  timeline = TimelineState{};
  // Must follow the timeline's reset, which would overwrite these colours.
  for (int i = 0; i < 3; ++i) timeline.clear_colour[i] = timeline.fog_colour[i] = BOOT_COLOUR[i];
  text_state = {BOOT_TEXT, 0, 0, 0.0f, 0.0f, 0, -1};
  random_state = RANDOM_SEED;
  frame_count = 0;
  fps_sum = 0.0f;
  fps_min = 32768.0f;
  fps_max = 0.0f;
  debug_overlay_on = 0;
  final_overlay_on = 1;
  music_module = nullptr;
  ResetFakePlayback();

  // The state the render set-up leaves in a new context.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  UploadProbeFont();
  UploadNoise(NoiseFixture::GRAIN);
  SetFakeSeconds(0.0);
  // The global owns its timer, so the old one is freed before each replacement; deleting null on
  // the first reset does nothing.
  delete frame_timer;
  frame_timer = CreateFrameTimer();
}

// Moves only the clock before drawing; call ResetVisuals first when a frame must not inherit state
// from earlier ones.
void RenderAt(double seconds) {
  SetFakeSeconds(seconds);
  RenderFrame();
}
