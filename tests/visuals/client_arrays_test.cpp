// Every glDrawArrays of the visuals reads its enabled client arrays only
// inside the arrays the visuals own. The link wraps glDrawArrays, so each
// draw of every pass is checked against those arrays before the driver reads
// them (a read past an array inside the driver is seen by no sanitizer).
// Test main thread, offscreen GL context; the clock and playback are fakes.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "shell/app_state.h"
#include "shell/platform/platform.h"
#include "tests/support/fake_playback/fake_playback.h"
#include "tests/visuals/visual_scene.h"
#include "visuals/debug_overlay.h"
#include "visuals/layout.h"
#include "visuals/noise_passes.h"
#include "visuals/text.h"
#include "visuals/timeline_state.h"

extern "C" void __real_glDrawArrays(GLenum mode, GLint first, GLsizei count);
extern "C" void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count);

namespace {

struct OwnedArray {
  const char* name;
  const void* base;
  size_t bytes;
};

struct ClientArray {
  const char* name;
  GLenum enable;
  GLenum pointer, size, type, stride;
};

const ClientArray CLIENT_ARRAYS[] = {
    {"vertex", GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
     GL_VERTEX_ARRAY_STRIDE},
    {"texture coordinate", GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
     GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE},
    {"colour", GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE,
     GL_COLOR_ARRAY_STRIDE},
};

std::vector<OwnedArray> owned_arrays;
std::vector<std::string> overruns;
int draws_checked = 0;

void OwnArrays() {
  owned_arrays = {
      {"NOISE_QUAD", NOISE_QUAD, sizeof(NOISE_QUAD)},
      {"noise_texcoords", noise_texcoords, sizeof(noise_texcoords)},
      {"BAND_COLOURS", BAND_COLOURS, sizeof(BAND_COLOURS)},
      {"BADGE_TEXCOORDS", BADGE_TEXCOORDS, sizeof(BADGE_TEXCOORDS)},
      {"LABEL_TEXCOORDS", LABEL_TEXCOORDS, sizeof(LABEL_TEXCOORDS)},
      {"glyph_texcoords", glyph_texcoords, sizeof(glyph_texcoords)},
      {"overlay_texcoords", overlay_texcoords, sizeof(overlay_texcoords)},
      {"band_vertices", layout.band_vertices, sizeof(layout.band_vertices)},
      {"badge_vertices", layout.badge_vertices, sizeof(layout.badge_vertices)},
      {"glyph_vertices", layout.glyph_vertices, sizeof(layout.glyph_vertices)},
      {"label_vertices", layout.label_vertices, sizeof(layout.label_vertices)},
      {"overlay_glyph_vertices", layout.overlay_glyph_vertices, sizeof(layout.overlay_glyph_vertices)},
      {"screen_vertices", layout.screen_vertices, sizeof(layout.screen_vertices)},
      {"scanline_texcoords", layout.scanline_texcoords, sizeof(layout.scanline_texcoords)},
  };
}

size_t TypeBytes(GLint type) {
  switch (type) {
    case GL_FLOAT:
    case GL_INT:
      return 4;
    case GL_SHORT:
      return 2;
    case GL_DOUBLE:
      return 8;
    default:
      return 1;
  }
}

// The bytes a draw of vertices first .. first + count - 1 reads from one
// enabled array must lie inside one owned array.
void CheckArray(const ClientArray& array, GLint first, GLsizei count) {
  if (!glIsEnabled(array.enable)) return;
  GLvoid* pointer = nullptr;
  GLint size = 0, type = 0, stride = 0;
  glGetPointerv(array.pointer, &pointer);
  glGetIntegerv(array.size, &size);
  glGetIntegerv(array.type, &type);
  glGetIntegerv(array.stride, &stride);
  const size_t element = static_cast<size_t>(size) * TypeBytes(type);
  const size_t step = stride != 0 ? static_cast<size_t>(stride) : element;
  const uintptr_t from = reinterpret_cast<uintptr_t>(pointer) + static_cast<size_t>(first) * step;
  const uintptr_t to = from + static_cast<size_t>(count - 1) * step + element;
  for (const OwnedArray& owned : owned_arrays) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(owned.base);
    if (from < base || from >= base + owned.bytes) continue;
    if (to <= base + owned.bytes) return;
    overruns.push_back(std::string(array.name) + " array " + owned.name + ": " + std::to_string(count) +
                       " vertices read " + std::to_string(to - base - owned.bytes) + " bytes past its end");
    return;
  }
  overruns.push_back(std::string(array.name) + " array at an address the visuals do not own, " +
                     std::to_string(count) + " vertices");
}

}  // namespace

extern "C" void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  draws_checked += 1;
  for (const ClientArray& array : CLIENT_ARRAYS) CheckArray(array, first, count);
  __real_glDrawArrays(mode, first, count);
}

namespace {

constexpr int W = 800, H = 500;

class ClientArrays : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(OpenOffscreenGl(W, H)); }
  static void TearDownTestSuite() { CloseOffscreenGl(); }
  void SetUp() override {
    ResetVisuals(W, H);
    OwnArrays();
    overruns.clear();
    draws_checked = 0;
  }
};

// Every pass, through the timeline: boot screen and label, stripes, order 0
// (noise, bands, badge, flash), order 2 (end text), the debug overlay and the
// scan lines on every frame.
TEST_F(ClientArrays, EveryDrawOfTheTimelineStaysInsideItsArrays) {
  debug_overlay_on = 1;
  final_overlay_on = 1;
  RenderAt(0.5);
  RenderAt(2.0);
  fake_playback.order = 0;
  fake_playback.row = 0;
  RenderAt(3.5);
  RenderAt(3.6);
  fake_playback.row = 1;
  RenderAt(8.0);
  fake_playback.order = 2;
  fake_playback.row = 0;
  RenderAt(8.1);
  RenderAt(9.0);
  EXPECT_EQ(timeline.dark_bands_on, 1);
  EXPECT_EQ(timeline.end_text_on, 1);
  EXPECT_GT(draws_checked, 100);
  for (const std::string& overrun : overruns) ADD_FAILURE() << overrun;
}

}  // namespace
