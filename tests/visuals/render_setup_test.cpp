// The render set-up with the real embedded bitmaps: the upload's byte and row
// order, the mipmaps, a missing bitmap, and the scan lines over the real
// font's bottom row.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "shell/app_state.h"
#include "shell/frame_timer.h"
#include "shell/platform/platform.h"
#include "tests/visuals/frame_checks.h"
#include "tests/visuals/visual_scene.h"
#include "visuals/gl_names.h"
#include "visuals/layout.h"
#include "visuals/noise_passes.h"
#include "visuals/render_setup.h"
#include "visuals/timeline_state.h"

namespace {

// The bitmap's rows as the resource holds them: bottom-up, BGR, 4-byte rows.
std::vector<uint8_t> BitmapBits(int id) {
  HANDLE bitmap = LoadImageA(GetModuleHandleA(NULL), MAKEINTRESOURCE(id), IMAGE_BITMAP, 0, 0,
                             LR_CREATEDIBSECTION);
  if (bitmap == NULL) return {};
  BITMAP info = {};
  GetObjectA(bitmap, sizeof(info), &info);
  const uint8_t* bits = static_cast<const uint8_t*>(info.bmBits);
  std::vector<uint8_t> copy(bits, bits + info.bmWidthBytes * info.bmHeight);
  DeleteObject(static_cast<HGDIOBJ>(bitmap));
  return copy;
}

std::vector<uint8_t> TextureLevel(int name, int level, int* width) {
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
  *width = w;
  std::vector<uint8_t> texels(static_cast<size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (w > 0) glGetTexImage(GL_TEXTURE_2D, level, GL_BGR_EXT, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

class RenderSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenOffscreenGl(800, 500));
    ResetVisuals(800, 500);
    delete frame_timer;
    frame_timer = nullptr;
  }
  void TearDown() override { CloseOffscreenGl(); }
};

TEST_F(RenderSetup, UploadsBothBitmapsAsStoredWithMipmaps) {
  EXPECT_EQ(InitRenderState(), 1);
  EXPECT_NE(frame_timer, nullptr);
  for (int id : {FONT_TEXTURE, NOISE_TEXTURE}) {
    SCOPED_TRACE(id);
    const std::vector<uint8_t> bits = BitmapBits(id);
    ASSERT_EQ(bits.size(), 256u * 256u * 3u);
    int width = 0;
    EXPECT_EQ(TextureLevel(id, 0, &width), bits);
    EXPECT_EQ(width, 256);
    TextureLevel(id, 8, &width);
    EXPECT_EQ(width, 1);  // the whole mipmap chain exists
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
  }
  // Background and fog take the boot colour.
  GLfloat fog[4] = {};
  glGetFloatv(GL_FOG_COLOR, fog);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(timeline.clear_colour[i], BOOT_COLOUR[i]);
    EXPECT_EQ(fog[i], BOOT_COLOUR[i]);
  }
  EXPECT_EQ(fog[3], 1.0f);
}

TEST_F(RenderSetup, MissingBitmapLeavesItsNameUnfilled) {
  EXPECT_EQ(LoadTexture(999, GL_REPEAT, GL_NEAREST), 0);
  int width = -1;
  TextureLevel(999, 0, &width);
  EXPECT_EQ(width, 0);
}

TEST_F(RenderSetup, RealFontBottomRowMakesTheScanLines) {
  InitRenderState();
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  SetOrtho(800, 500);
  glBindTexture(GL_TEXTURE_2D, FONT_TEXTURE);
  DrawScanlines();
  // Row y over texel y mod 256 of the bitmap's first stored row (the bottom).
  const std::vector<uint8_t> bits = BitmapBits(FONT_TEXTURE);
  ASSERT_FALSE(bits.empty());
  const Frame frame = ReadFrame();
  for (int y = 0; y < 500; ++y) {
    const int texel = bits[(y % 256) * 3];
    EXPECT_TRUE(texel == 0 || texel == 128) << y;
    EXPECT_NEAR(frame.At(400, y).r, texel == 0 ? 96 : 160, 1) << y;
  }
}

}  // namespace
