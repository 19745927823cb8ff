// AdjustWindowRectEx and the client area that CreateWindowExA makes of the
// outer rectangle, with the styles the display window uses in each mode.
// Test thread; the window case runs on SDL's offscreen video driver.
#include <gtest/gtest.h>

#include "shell/platform/core/window_frame.h"
#include "tests/platform_sdl/window_fixture.h"

namespace {

constexpr DWORD WINDOWED_EX_STYLE = WS_EX_APPWINDOW | WS_EX_CLIENTEDGE;
// The windowed style with the sizing frame and the boxes taken off, as the
// window is created after being sized for WS_OVERLAPPEDWINDOW.
constexpr DWORD WINDOWED_CREATE_STYLE = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

struct AdjustCase {
  const char* name;
  DWORD style;
  DWORD ex_style;
  RECT client;
  RECT expected;
};

// Sizing frame 4 plus client edge 2 on every side; the caption's 19 on top.
constexpr int SIZING_EDGE = SIZING_FRAME_SIZE + CLIENT_EDGE_SIZE;
constexpr int FIXED_EDGE = FIXED_FRAME_SIZE + CLIENT_EDGE_SIZE;

const AdjustCase ADJUST_CASES[] = {
    {"popup adds nothing", WS_POPUP, WS_EX_APPWINDOW, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
    {"popup with clip bits", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, {0, 0, 640, 480},
     {0, 0, 640, 480}},
    {"windowed intro frame", WS_OVERLAPPEDWINDOW, WINDOWED_EX_STYLE, {2, 2, 800, 500},
     {2 - SIZING_EDGE, 2 - SIZING_EDGE - CAPTION_HEIGHT, 800 + SIZING_EDGE, 500 + SIZING_EDGE}},
    {"overlapped window, no client edge", WS_OVERLAPPEDWINDOW, 0, {0, 0, 100, 100},
     {-4, -4 - CAPTION_HEIGHT, 104, 104}},
    {"fixed frame with caption", WINDOWED_CREATE_STYLE, WINDOWED_EX_STYLE, {0, 0, 100, 100},
     {-FIXED_EDGE, -FIXED_EDGE - CAPTION_HEIGHT, 100 + FIXED_EDGE, 100 + FIXED_EDGE}},
    {"border alone, no caption", WS_BORDER, 0, {10, 10, 20, 20}, {9, 9, 21, 21}},
    {"dialog frame alone, no caption", WS_DLGFRAME, 0, {0, 0, 10, 10}, {-3, -3, 13, 13}},
    {"client edge alone", WS_POPUP, WS_EX_CLIENTEDGE, {0, 0, 10, 10}, {-2, -2, 12, 12}},
};

TEST(AdjustWindowRectEx, GrowsTheClientRectangleByTheFrameOfTheStyles) {
  // The numbers behind the windowed case, as the frame sizes document them.
  static_assert(SIZING_FRAME_SIZE == 4 && CLIENT_EDGE_SIZE == 2 && CAPTION_HEIGHT == 19);
  for (const AdjustCase& test_case : ADJUST_CASES) {
    RECT rect = test_case.client;
    ASSERT_TRUE(AdjustWindowRectEx(&rect, test_case.style, FALSE, test_case.ex_style));
    EXPECT_EQ(rect.left, test_case.expected.left) << test_case.name;
    EXPECT_EQ(rect.top, test_case.expected.top) << test_case.name;
    EXPECT_EQ(rect.right, test_case.expected.right) << test_case.name;
    EXPECT_EQ(rect.bottom, test_case.expected.bottom) << test_case.name;
    // A menu is never drawn by this layer, so it changes nothing.
    RECT with_menu = test_case.client;
    AdjustWindowRectEx(&with_menu, test_case.style, TRUE, test_case.ex_style);
    EXPECT_EQ(with_menu.top, rect.top) << test_case.name;
  }
  EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_POPUP, FALSE, 0));
}

using WindowFrameTest = WindowTest;

// The display window's own sequence: a frame rectangle from (2, 2), sized for
// a sizing frame, created with a fixed one. Its SDL window is the client area.
TEST_F(WindowFrameTest, WindowedIntroGetsAClientAreaOfExactly800By500) {
  RECT frame = {2, 2, 800, 500};
  ASSERT_TRUE(AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WINDOWED_EX_STYLE));
  HWND window = MakeWindow(WINDOWED_CREATE_STYLE, WINDOWED_EX_STYLE, frame.right - frame.left,
                           frame.bottom - frame.top);
  ASSERT_NE(window, nullptr);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(SdlWindowOf(window), &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 500);
}

TEST_F(WindowFrameTest, FullScreenPopupIsItsWholeOuterRectangle) {
  RECT frame = {0, 0, 1024, 768};
  ASSERT_TRUE(AdjustWindowRectEx(&frame, WS_POPUP, FALSE, WS_EX_APPWINDOW));
  HWND window = MakeWindow(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_APPWINDOW,
                           frame.right - frame.left, frame.bottom - frame.top);
  ASSERT_NE(window, nullptr);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(SdlWindowOf(window), &width, &height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_NE(SDL_GetWindowFlags(SdlWindowOf(window)) & SDL_WINDOW_BORDERLESS, 0u);
}

}  // namespace
