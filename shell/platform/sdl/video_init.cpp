// Starts SDL's video subsystem the first time a window service needs it and
// stops it at process exit. Main thread only; depends on SDL2.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/platform/sdl/sdl_video.h"

namespace {

bool video_started = false;
bool no_display = false;  // said once; the later calls fail quietly

void StopVideo() {
  if (video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started = false;
}

// Drivers that show nothing on any screen. SDL falls back to them when no
// display can be reached, and the intro would then run unseen; they are used
// only when SDL_VIDEODRIVER names them.
bool ShowsNothing(const char* driver) {
  return strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 ||
         strcmp(driver, "evdev") == 0;
}

// Each failed driver's reason is kept, and said only if none starts: on a
// Wayland desktop with no X server, x11's failure is no news.
bool StartDriver(const char* driver, char* reasons, size_t reasons_size) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  size_t used = strlen(reasons);
  SDL_snprintf(reasons + used, reasons_size - used, "video driver %s: %s\n", driver,
               SDL_GetError());
  return false;
}

}  // namespace

bool EnsureVideo() {
  if (video_started) return true;
  if (no_display) return false;
  // The program ends on WM_QUIT, not because its last window went away during
  // a full-screen toggle; and a window that loses focus stays as it is.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The environment, not the hint, which StartDriver sets. The hint goes
  // back afterwards: left at the last driver tried, it would send the later
  // message boxes, which start SDL's video on their own, to a driver that
  // has failed.
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  char hint_before[64] = "";
  bool had_hint = hint != nullptr;
  if (had_hint) SDL_strlcpy(hint_before, hint, sizeof(hint_before));
  const char* asked = getenv("SDL_VIDEODRIVER");
  char reasons[1024] = "";
  bool started = false;
  if (asked != nullptr && asked[0] != '\0') {
    started = StartDriver(asked, reasons, sizeof(reasons));
  } else {
    for (int i = 0; i < SDL_GetNumVideoDrivers() && !started; ++i) {
      const char* driver = SDL_GetVideoDriver(i);
      if (driver == nullptr || ShowsNothing(driver)) continue;
      started = StartDriver(driver, reasons, sizeof(reasons));
    }
  }
  if (had_hint) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, hint_before);
  } else {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  if (!started) {
    fprintf(stderr, "no display to show the window on\n%s", reasons);
    no_display = true;
    return false;
  }
  SDL_StopTextInput();  // keys arrive as key events only
  video_started = true;
  atexit(StopVideo);
  return true;
}
