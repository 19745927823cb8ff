// The placement arithmetic of display_placement.h. Any thread; no state, no
// SDL.
#include "shell/platform/sdl/display_placement.h"

// Shifts by the monitor's origin: (100, 50) on a monitor at (1920, 0) becomes (2020, 50).
DesktopRect PlaceOnDisplay(const DesktopRect& display, int x, int y, int width, int height) {
  return DesktopRect{display.x + x, display.y + y, width, height};
}

DesktopRect ClientRequest(const DesktopRect& outer, int inset_left, int inset_top,
                          int client_width, int client_height, bool window_manager_runs) {
  // The insets are left out here, since the manager adds its own frame at the requested corner.
  if (window_manager_runs) return DesktopRect{outer.x, outer.y, client_width, client_height};
  return DesktopRect{outer.x + inset_left, outer.y + inset_top, client_width, client_height};
}

// Equality is exact, so one pixel of difference gives false.
bool CoversDisplay(const DesktopRect& rect, const DesktopRect& display) {
  return rect.x == display.x && rect.y == display.y && rect.width == display.width &&
         rect.height == display.height;
}
