// GetSystemMetrics, ChangeDisplaySettingsA and ShowCursor over the monitor
// the program is on. Full screen here is that monitor's own size: the program
// then makes a borderless window over it, which the window services hand to
// the window manager as its full-screen state, or place over the monitor
// where none runs, so no real mode switch happens. Main thread only.
#include "shell/platform/sdl/display_placement.h"
#include "shell/platform/sdl/sdl_video.h"

namespace {

int cursor_count = 0;  // the cursor shows while this is 0 or more

// The screen size is that of the monitor's place on the desktop, the one in
// which windows are laid out.
bool DesktopMode(SDL_DisplayMode* mode) {
  DesktopRect bounds = {};
  if (!HomeDisplayBounds(&bounds)) return false;
  mode->w = bounds.width;
  mode->h = bounds.height;
  return true;
}

}  // namespace

int GetSystemMetrics(int index) {
  SDL_DisplayMode mode;
  if (!DesktopMode(&mode)) return 0;
  if (index == SM_CXSCREEN) return mode.w;
  if (index == SM_CYSCREEN) return mode.h;
  return 0;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
  // The desktop mode never changes, so restoring it has nothing to do.
  if (mode == nullptr) return DISP_CHANGE_SUCCESSFUL;
  SDL_DisplayMode desktop;
  if (!DesktopMode(&desktop)) return DISP_CHANGE_FAILED;
  if ((mode->dmFields & DM_PELSWIDTH) != 0 && static_cast<int>(mode->dmPelsWidth) != desktop.w) {
    return DISP_CHANGE_BADMODE;
  }
  if ((mode->dmFields & DM_PELSHEIGHT) != 0 &&
      static_cast<int>(mode->dmPelsHeight) != desktop.h) {
    return DISP_CHANGE_BADMODE;
  }
  // GL draws at its own depth; the depths a desktop offers are accepted.
  if ((mode->dmFields & DM_BITSPERPEL) != 0 && mode->dmBitsPerPel != 16 &&
      mode->dmBitsPerPel != 24 && mode->dmBitsPerPel != 32) {
    return DISP_CHANGE_BADMODE;
  }
  return DISP_CHANGE_SUCCESSFUL;
}

int ShowCursor(BOOL show) {
  cursor_count += show ? 1 : -1;
  if (EnsureVideo()) SDL_ShowCursor(cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return cursor_count;
}
