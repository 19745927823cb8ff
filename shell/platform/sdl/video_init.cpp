// Starts SDL's video subsystem the first time a window service needs it and
// stops it at process exit. Main thread only; depends on SDL2.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/platform/sdl/sdl_video.h"

namespace {

bool video_started = false;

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

bool StartDriver(const char* driver) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  fprintf(stderr, "video driver %s: %s\n", driver, SDL_GetError());
  return false;
}

}  // namespace

bool EnsureVideo() {
  if (video_started) return true;
  // The program ends on WM_QUIT, not because its last window went away during
  // a full-screen toggle; and a window that loses focus stays as it is.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked != nullptr && asked[0] != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      fprintf(stderr, "video driver %s: %s\n", asked, SDL_GetError());
      return false;
    }
  } else {
    bool started = false;
    for (int i = 0; i < SDL_GetNumVideoDrivers() && !started; ++i) {
      const char* driver = SDL_GetVideoDriver(i);
      if (driver != nullptr && !ShowsNothing(driver)) started = StartDriver(driver);
    }
    if (!started) return false;
  }
  SDL_StopTextInput();  // keys arrive as key events only
  video_started = true;
  atexit(StopVideo);
  return true;
}
