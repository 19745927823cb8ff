// Placement on desktops of several monitors, from given display bounds: the
// intro's 800 x 500 window and its full screen land on the monitor the
// program is on, wherever that monitor lies against the root window's origin
// and whatever its size. Test thread; no display needed.
#include <gtest/gtest.h>

#include "shell/platform/core/window_frame.h"
#include "shell/platform/sdl/display_placement.h"

namespace {

struct Layout {
  const char* name;
  DesktopRect home;  // the monitor the program is on
  DesktopRect other;  // another monitor beside it
};

const Layout LAYOUTS[] = {
    {"one monitor", {0, 0, 1920, 1080}, {0, 0, 0, 0}},
    {"primary right of a smaller one", {1280, 0, 1920, 1080}, {0, 200, 1280, 1024}},
    {"primary left of a larger one", {0, 0, 1920, 1080}, {1920, 0, 2560, 1440}},
    {"on the larger one, right of the primary", {1920, 0, 2560, 1440}, {0, 0, 1920, 1080}},
    {"on one left of the root's origin", {-1280, 300, 1280, 800}, {0, 0, 1920, 1080}},
    {"primary below a wider one", {320, 1440, 1920, 1080}, {0, 0, 2560, 1440}},
};

bool Inside(const DesktopRect& rect, const DesktopRect& display) {
  return rect.x >= display.x && rect.y >= display.y &&
         rect.x + rect.width <= display.x + display.width &&
         rect.y + rect.height <= display.y + display.height;
}

// What the display window asks for when windowed: the outer rectangle of an
// 800 x 500 client area, at the screen's centre in Win32 coordinates.
struct WindowedRequest {
  RECT outer;
  RECT insets;
};

WindowedRequest Windowed(const DesktopRect& home) {
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  RECT frame = {2, 2, 800, 500};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_APPWINDOW | WS_EX_CLIENTEDGE);
  int x = (home.width - 800) / 2;
  int y = (home.height - 500) / 2;
  RECT outer = {x, y, x + frame.right - frame.left, y + frame.bottom - frame.top};
  DWORD created = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return WindowedRequest{outer, FrameInsets(created, WS_EX_APPWINDOW | WS_EX_CLIENTEDGE)};
}

TEST(DisplayPlacement, WindowIsCentredOnTheMonitorTheProgramIsOn) {
  for (const Layout& layout : LAYOUTS) {
    SCOPED_TRACE(layout.name);
    WindowedRequest request = Windowed(layout.home);
    DesktopRect outer = PlaceOnDisplay(layout.home, request.outer.left, request.outer.top,
                                       request.outer.right - request.outer.left,
                                       request.outer.bottom - request.outer.top);
    // The outer corner goes where the 800 x 500 area would be centred,
    // counted from the monitor's own corner.
    EXPECT_EQ(outer.x, layout.home.x + (layout.home.width - 800) / 2);
    EXPECT_EQ(outer.y, layout.home.y + (layout.home.height - 500) / 2);
    for (bool window_manager : {false, true}) {
      int client_width = outer.width - request.insets.left - request.insets.right;
      int client_height = outer.height - request.insets.top - request.insets.bottom;
      DesktopRect client = ClientRequest(outer, request.insets.left, request.insets.top,
                                         client_width, client_height, window_manager);
      EXPECT_TRUE(Inside(client, layout.home)) << "window manager " << window_manager;
      if (layout.other.width > 0) {
        EXPECT_FALSE(Inside(client, layout.other));
      }
      // A window manager puts its frame where Win32 puts the outer corner.
      DesktopRect expected_corner = window_manager
                                        ? DesktopRect{outer.x, outer.y, 0, 0}
                                        : DesktopRect{outer.x + request.insets.left,
                                                      outer.y + request.insets.top, 0, 0};
      EXPECT_EQ(client.x, expected_corner.x);
      EXPECT_EQ(client.y, expected_corner.y);
      EXPECT_FALSE(CoversDisplay(client, layout.home));
    }
  }
}

TEST(DisplayPlacement, FullScreenCoversExactlyTheMonitorTheProgramIsOn) {
  for (const Layout& layout : LAYOUTS) {
    SCOPED_TRACE(layout.name);
    // The full-screen popup: at (0, 0) of the screen, the screen's size.
    DesktopRect outer = PlaceOnDisplay(layout.home, 0, 0, layout.home.width, layout.home.height);
    for (bool window_manager : {false, true}) {
      DesktopRect client = ClientRequest(outer, 0, 0, outer.width, outer.height, window_manager);
      EXPECT_TRUE(CoversDisplay(client, layout.home));
      if (layout.other.width > 0) {
        EXPECT_FALSE(CoversDisplay(client, layout.other));
      }
    }
  }
  // Off by one pixel anywhere is not full screen.
  DesktopRect display = {1280, 0, 1920, 1080};
  for (DesktopRect rect : {DesktopRect{1281, 0, 1920, 1080}, DesktopRect{1280, 1, 1920, 1080},
                           DesktopRect{1280, 0, 1919, 1080}, DesktopRect{1280, 0, 1920, 1081},
                           DesktopRect{0, 0, 1920, 1080}}) {
    EXPECT_FALSE(CoversDisplay(rect, display)) << rect.x << "," << rect.y;
  }
}

}  // namespace
