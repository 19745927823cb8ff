// Where a window that the program asks for in Win32 screen coordinates goes on
// a desktop of several monitors. Pure arithmetic on given display bounds, so
// it is tested without a display; the window services call it on the main
// thread.
#pragma once

// A rectangle in SDL's desktop coordinates (the X root window's origin).
struct DesktopRect {
  int x;
  int y;
  int width;
  int height;
};

// Win32 puts the top-left corner of the primary monitor at (0, 0) and sizes
// the screen by it; here the program's screen is the monitor it is on (the
// primary one at start). A window at (x, y) of that screen goes there.
DesktopRect PlaceOnDisplay(const DesktopRect& display, int x, int y, int width, int height);

// The rectangle of a window's client area under a window manager, which
// puts its own frame's top-left corner where the window asked to be: the
// frame that Win32 would draw is left to it. Without a window manager the
// client area sits inside the frame the styles describe (`inset_left`,
// `inset_top`), as on Windows.
DesktopRect ClientRequest(const DesktopRect& outer, int inset_left, int inset_top,
                          int client_width, int client_height, bool window_manager_runs);

// True when the rectangle is exactly the display: a borderless window asked
// for that way is the program's full screen.
bool CoversDisplay(const DesktopRect& rect, const DesktopRect& display);

