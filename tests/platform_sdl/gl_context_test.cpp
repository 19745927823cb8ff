// The drawing surface: ChoosePixelFormat and SetPixelFormat giving the depth
// buffer and buffering the descriptor asks for, wglCreateContext and
// wglMakeCurrent (also with NULL, NULL), and SwapBuffers presenting what was
// drawn. Test thread; SDL's offscreen driver (single-buffered EGL surfaces)
// or, in the X server run, SDL's X11 driver, with Mesa underneath.
#include <gtest/gtest.h>

#include <SDL_opengl.h>
#include <string.h>
#ifdef SNOWFIELD_TEST_X11
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#endif

#include <ostream>
#include <string>

#include "tests/platform_sdl/window_fixture.h"

namespace {

// The descriptor the display window passes, with the two fields that vary.
PIXELFORMATDESCRIPTOR Descriptor(bool double_buffer, BYTE depth_bits) {
  PIXELFORMATDESCRIPTOR descriptor = {};
  descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL |
                       (double_buffer ? PFD_DOUBLEBUFFER : 0);
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = 32;
  descriptor.cDepthBits = depth_bits;
  descriptor.iLayerType = PFD_MAIN_PLANE;
  return descriptor;
}

bool OffscreenDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && strcmp(driver, "offscreen") == 0;
}

// The pixel that reached the screen. An X server is asked for its window's
// pixel, as Mesa's front buffer of an X window cannot be read back; the
// offscreen driver's one buffer is read through GL.
bool PresentedPixel(SDL_Window* window, int x, int y, unsigned char rgb[3]) {
#ifdef SNOWFIELD_TEST_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    int window_height = 0;
    SDL_GetWindowSize(window, nullptr, &window_height);
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x,
                              window_height - 1 - y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    rgb[0] = static_cast<unsigned char>(pixel >> 16);
    rgb[1] = static_cast<unsigned char>(pixel >> 8);
    rgb[2] = static_cast<unsigned char>(pixel);
    return true;
  }
#endif
  (void)window;
  unsigned char rgba[4] = {};
  glReadBuffer(GL_FRONT);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  for (int i = 0; i < 3; ++i) rgb[i] = rgba[i];
  return glGetError() == GL_NO_ERROR;
}

class GlContextTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window = MakeWindow(WS_POPUP, 0, 64, 48);
    ASSERT_NE(window, nullptr);
    device_context = GetDC(window);
    ASSERT_NE(device_context, nullptr);
  }

  void TearDown() override {
    wglMakeCurrent(nullptr, nullptr);
    if (render_context != nullptr) {
      EXPECT_TRUE(wglDeleteContext(render_context));
    }
    EXPECT_EQ(ReleaseDC(window, device_context), 1);
    WindowTest::TearDown();
  }

  // The display window's order: choose, set, create, make current.
  bool MakeCurrentContext(const PIXELFORMATDESCRIPTOR& descriptor) {
    int format = ChoosePixelFormat(device_context, &descriptor);
    EXPECT_NE(format, 0);
    if (format == 0) return false;
    EXPECT_TRUE(SetPixelFormat(device_context, format, &descriptor));
    render_context = wglCreateContext(device_context);
    EXPECT_NE(render_context, nullptr) << SDL_GetError();
    if (render_context == nullptr) return false;
    EXPECT_TRUE(wglMakeCurrent(device_context, render_context)) << SDL_GetError();
    return SDL_GL_GetCurrentContext() != nullptr;
  }

  HWND window = nullptr;
  HDC device_context = nullptr;
  HGLRC render_context = nullptr;
};

struct FormatCase {
  const char* tag;  // the test's name
  const char* name;
  bool double_buffer;
  BYTE depth_bits;
};

const FormatCase FORMAT_CASES[] = {
    {"DisplayWindowsOwn", "double buffered, 16 depth bits", true, 16},
    {"Double24", "double buffered, 24 depth bits", true, 24},
    {"Single16", "single buffered, 16 depth bits", false, 16},
};

void PrintTo(const FormatCase& test_case, std::ostream* out) { *out << test_case.name; }

class PixelFormatTest : public GlContextTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(PixelFormatTest, ContextHasTheAskedDepthBitsAndBuffering) {
  const FormatCase& test_case = GetParam();
  ASSERT_TRUE(MakeCurrentContext(Descriptor(test_case.double_buffer, test_case.depth_bits)));
  GLint depth_bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
  EXPECT_GE(depth_bits, test_case.depth_bits);
  GLint red_bits = 0;
  glGetIntegerv(GL_RED_BITS, &red_bits);
  EXPECT_EQ(red_bits, 8);
  // A pixel format other than the default one makes the SDL window anew; it
  // keeps its place and size.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  SDL_GetWindowPosition(SdlWindowOf(window), &x, &y);
  SDL_GetWindowSize(SdlWindowOf(window), &width, &height);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);

  GLboolean double_buffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
  if (!test_case.double_buffer) {
    EXPECT_EQ(double_buffered, GL_FALSE);
  } else if (OffscreenDriver()) {
    GTEST_SKIP() << "SDL's offscreen driver only makes single-buffered surfaces; the X server "
                    "run of this test checks double buffering";
  } else {
    EXPECT_EQ(double_buffered, GL_TRUE);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelFormatTest, testing::ValuesIn(FORMAT_CASES),
                         [](const testing::TestParamInfo<FormatCase>& param_info) {
                           return std::string(param_info.param.tag);
                         });

TEST_F(GlContextTest, ChoosePixelFormatRefusesWhatItCannotGive) {
  PIXELFORMATDESCRIPTOR wrong_size = Descriptor(true, 16);
  wrong_size.nSize = 20;
  EXPECT_EQ(ChoosePixelFormat(device_context, &wrong_size), 0);
  PIXELFORMATDESCRIPTOR colour_index = Descriptor(true, 16);
  colour_index.iPixelType = PFD_TYPE_COLORINDEX;
  EXPECT_EQ(ChoosePixelFormat(device_context, &colour_index), 0);
  PIXELFORMATDESCRIPTOR good = Descriptor(true, 16);
  EXPECT_EQ(ChoosePixelFormat(device_context, nullptr), 0);
  int stale = 0;
  EXPECT_EQ(ChoosePixelFormat(reinterpret_cast<HDC>(&stale), &good), 0);
  // A deeper buffer than any on offer still finds the deepest.
  PIXELFORMATDESCRIPTOR deep = Descriptor(true, 32);
  EXPECT_NE(ChoosePixelFormat(device_context, &deep), 0);
}

TEST_F(GlContextTest, PixelFormatIsSetOnceAndNeededForAContext) {
  EXPECT_EQ(wglCreateContext(device_context), nullptr) << "no pixel format yet";
  PIXELFORMATDESCRIPTOR double_buffered = Descriptor(true, 16);
  PIXELFORMATDESCRIPTOR single_buffered = Descriptor(false, 16);
  int format = ChoosePixelFormat(device_context, &double_buffered);
  int other_format = ChoosePixelFormat(device_context, &single_buffered);
  ASSERT_NE(format, other_format);
  ASSERT_TRUE(SetPixelFormat(device_context, format, &double_buffered));
  EXPECT_TRUE(SetPixelFormat(device_context, format, &double_buffered));
  EXPECT_FALSE(SetPixelFormat(device_context, other_format, &single_buffered));
  EXPECT_FALSE(SetPixelFormat(device_context, 0, &double_buffered));
}

TEST_F(GlContextTest, MakeCurrentWithNullReleasesTheContext) {
  ASSERT_TRUE(MakeCurrentContext(Descriptor(true, 16)));
  // Creating or deleting another context leaves the current one current.
  SDL_GLContext current = SDL_GL_GetCurrentContext();
  HGLRC second = wglCreateContext(device_context);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), current);
  EXPECT_TRUE(wglDeleteContext(second));
  EXPECT_EQ(SDL_GL_GetCurrentContext(), current);

  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr)) << "releasing when nothing is current";
  // The context can be made current again and then deleted while current.
  ASSERT_TRUE(wglMakeCurrent(device_context, render_context));
  EXPECT_TRUE(wglDeleteContext(render_context));
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_FALSE(wglDeleteContext(render_context)) << "deleted twice";
  EXPECT_FALSE(wglMakeCurrent(device_context, render_context)) << "a deleted context";
  render_context = nullptr;
}

TEST_F(GlContextTest, SwapBuffersPresentsTheDrawnFrame) {
  ASSERT_TRUE(MakeCurrentContext(Descriptor(true, 16)));
  // Shown, as the display window is before its first frame: a window that
  // is not on the screen owns no pixels of a front buffer.
  ShowWindow(window, SW_SHOW);
  glViewport(0, 0, 64, 48);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_TRUE(SwapBuffers(device_context));
  unsigned char pixel[3] = {};
  ASSERT_TRUE(PresentedPixel(SdlWindowOf(window), 32, 24, pixel));
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);

  HWND other = MakeWindow(WS_POPUP, 0, 8, 8);
  ASSERT_NE(other, nullptr);
  HDC other_context = GetDC(other);
  ASSERT_TRUE(DestroyWindow(other));
  EXPECT_FALSE(SwapBuffers(other_context)) << "the device context of a destroyed window";
}

}  // namespace
