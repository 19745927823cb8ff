// GetSystemMetrics, ChangeDisplaySettingsA and ShowCursor over the page: the
// screen is the browser's screen in CSS pixels, and full screen is the
// browser's full screen of the page's screen area at that size, so a mode of
// any other size is refused. Leaving it restores the page. Main thread;
// depends on web_page.js.
#include "shell/platform/web/web_page.h"

namespace {

int cursor_count = 0;  // the cursor shows while this is 0 or more

}  // namespace

int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return web_screen_width();
  if (index == SM_CYSCREEN) return web_screen_height();
  return 0;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
  if (mode == nullptr) {
    SetProgramFullScreen(false);
    if (web_is_fullscreen() != 0) web_exit_fullscreen();
    return DISP_CHANGE_SUCCESSFUL;
  }
  if ((mode->dmFields & DM_PELSWIDTH) != 0 &&
      static_cast<int>(mode->dmPelsWidth) != web_screen_width()) {
    return DISP_CHANGE_BADMODE;
  }
  if ((mode->dmFields & DM_PELSHEIGHT) != 0 &&
      static_cast<int>(mode->dmPelsHeight) != web_screen_height()) {
    return DISP_CHANGE_BADMODE;
  }
  // The canvas draws at its own depth; the depths a desktop offers are accepted.
  if ((mode->dmFields & DM_BITSPERPEL) != 0 && mode->dmBitsPerPel != 16 &&
      mode->dmBitsPerPel != 24 && mode->dmBitsPerPel != 32) {
    return DISP_CHANGE_BADMODE;
  }
  // The browser grants full screen only soon after a user gesture (the
  // answer to the question, the key that asks for it); otherwise it refuses.
  if (web_request_fullscreen() == 0) return DISP_CHANGE_FAILED;
  SetProgramFullScreen(true);
  return DISP_CHANGE_SUCCESSFUL;
}

int ShowCursor(BOOL show) {
  cursor_count += show ? 1 : -1;
  web_set_cursor_visible(cursor_count >= 0 ? 1 : 0);
  return cursor_count;
}
