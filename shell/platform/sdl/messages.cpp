// SDL's events into the shared message queue (common/message_queue.h):
// SDL events become WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is held, and
// for F10 and Alt), WM_ACTIVATE with the minimised state in wParam's high
// word, and the close box becomes WM_SYSCOMMAND SC_CLOSE; the shared default
// handling turns Alt+F4 and SC_CLOSE into WM_CLOSE as Windows does. Main
// thread only; depends on SDL2.
#include "shell/platform/common/message_queue.h"
#include "shell/platform/sdl/sdl_video.h"
#include "shell/platform/sdl/virtual_keys.h"

namespace {

void PostKey(const SDL_KeyboardEvent& key) {
  int virtual_key = VirtualKeyFromSdl(key.keysym.sym);
  if (virtual_key == 0) return;
  HWND__* target = WindowFromSdl(key.windowID);
  // Keys sent straight to a window that SDL has not seen take focus have no
  // window ID; they belong to the focus window.
  HWND window = target != nullptr ? target : FocusWindow();
  PostKeyMessage(window, virtual_key, key.type == SDL_KEYDOWN, key.repeat != 0,
                 (key.keysym.mod & KMOD_ALT) != 0, key.keysym.scancode);
}

void PostWindowEvent(const SDL_WindowEvent& event) {
  HWND__* window = WindowFromSdl(event.windowID);
  if (window == nullptr) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      PostWindowMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      window->minimised = true;
      PostWindowMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (window->minimised) PostWindowMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
      window->minimised = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      PostWindowMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, window->minimised ? 1 : 0),
                        0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      PostWindowMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->minimised ? 1 : 0),
                        0);
      break;
    default:
      break;
  }
}

}  // namespace

void PumpWindowEvents() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event event;
  while (!MessageQueueFull() && SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      PostKey(event.key);
    } else if (event.type == SDL_WINDOWEVENT) {
      PostWindowEvent(event.window);
    } else if (event.type == SDL_QUIT) {
      // The session asks the program to end (SIGINT, SIGTERM): close its window.
      PostWindowMessage(FocusWindow(), WM_CLOSE, 0, 0);
    }
  }
}

DWORD MessageTimeMs() { return SDL_GetTicks(); }

WNDPROC LiveWindowProc(HWND handle) {
  HWND__* window = LiveWindow(handle);
  return window != nullptr ? window->window_class->description.lpfnWndProc : nullptr;
}

void MinimiseWindow(HWND handle) {
  if (HWND__* window = LiveWindow(handle)) SDL_MinimizeWindow(window->sdl_window);
}
