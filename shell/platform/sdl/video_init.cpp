// Starts SDL's video subsystem the first time a window service needs it and
// stops it at process exit. Main thread only; depends on SDL2.
#include <stdlib.h>

#include "shell/platform/sdl/sdl_video.h"

namespace {

bool video_started = false;

void StopVideo() {
  if (video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started = false;
}

}  // namespace

bool EnsureVideo() {
  if (video_started) return true;
  // The program ends on WM_QUIT, not because its last window went away during
  // a full-screen toggle; and a window that loses focus stays as it is.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_StopTextInput();  // keys arrive as key events only
  video_started = true;
  atexit(StopVideo);
  return true;
}
