// The message queue over SDL's events: PeekMessageA, TranslateMessage,
// DispatchMessageA, PostQuitMessage and DefWindowProcA. SDL events become
// WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is held, and for F10 and Alt),
// WM_ACTIVATE with the minimised state in wParam's high word, and the close
// box becomes WM_SYSCOMMAND SC_CLOSE; the default handling turns Alt+F4 and
// SC_CLOSE into WM_CLOSE as Windows does. Main thread only; depends on SDL2.
#include "shell/platform/sdl/sdl_video.h"
#include "shell/platform/sdl/virtual_keys.h"

namespace {

constexpr int QUEUE_CAPACITY = 256;
constexpr LPARAM KEY_ALT_HELD = 1L << 29;
constexpr LPARAM KEY_WAS_DOWN = 1L << 30;
constexpr LPARAM KEY_RELEASED = 1L << 31;

MSG queue[QUEUE_CAPACITY] = {};
int queued_count = 0;
bool quit_posted = false;
int quit_exit_code = 0;

void Post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window == nullptr || queued_count == QUEUE_CAPACITY) return;  // a full queue drops, as Windows does
  MSG& entry = queue[queued_count++];
  entry = MSG{};
  entry.hwnd = window;
  entry.message = message;
  entry.wParam = wparam;
  entry.lParam = lparam;
  entry.time = SDL_GetTicks();
}

LRESULT Send(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND__* window = LiveWindow(handle);
  if (window == nullptr) return 0;
  return window->window_class->description.lpfnWndProc(handle, message, wparam, lparam);
}

void PostKey(const SDL_KeyboardEvent& key) {
  int virtual_key = VirtualKeyFromSdl(key.keysym.sym);
  if (virtual_key == 0) return;
  HWND__* target = WindowFromSdl(key.windowID);
  // Keys sent straight to a window that SDL has not seen take focus have no
  // window ID; they belong to the focus window.
  HWND window = target != nullptr ? target : FocusWindow();
  bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  bool system = alt || virtual_key == VK_F10 || virtual_key == VK_MENU;
  bool down = key.type == SDL_KEYDOWN;
  LPARAM lparam = 1 | (static_cast<LPARAM>(key.keysym.scancode & 0xFF) << 16);
  if (alt) lparam |= KEY_ALT_HELD;
  if (down && key.repeat != 0) lparam |= KEY_WAS_DOWN;
  if (!down) lparam |= KEY_WAS_DOWN | KEY_RELEASED;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  Post(window, message, static_cast<WPARAM>(virtual_key), lparam);
}

void PostWindowEvent(const SDL_WindowEvent& event) {
  HWND__* window = WindowFromSdl(event.windowID);
  if (window == nullptr) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      window->minimised = true;
      Post(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (window->minimised) Post(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
      window->minimised = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      Post(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, window->minimised ? 1 : 0), 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      Post(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->minimised ? 1 : 0), 0);
      break;
    default:
      break;
  }
}

void PumpEvents() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event event;
  while (queued_count < QUEUE_CAPACITY && SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      PostKey(event.key);
    } else if (event.type == SDL_WINDOWEVENT) {
      PostWindowEvent(event.window);
    } else if (event.type == SDL_QUIT) {
      // The session asks the program to end (SIGINT, SIGTERM): close its window.
      Post(FocusWindow(), WM_CLOSE, 0, 0);
    }
  }
}

bool Matches(const MSG& entry, HWND window, UINT filter_min, UINT filter_max) {
  if (window != nullptr && entry.hwnd != window) return false;
  if (filter_min == 0 && filter_max == 0) return true;
  return entry.message >= filter_min && entry.message <= filter_max;
}

void RemoveAt(int index) {
  for (int i = index + 1; i < queued_count; ++i) queue[i - 1] = queue[i];
  --queued_count;
}

}  // namespace

void PostWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Post(window, message, wparam, lparam);
}

void ForgetWindowMessages(HWND window) {
  for (int i = queued_count - 1; i >= 0; --i) {
    if (queue[i].hwnd == window) RemoveAt(i);
  }
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  if (msg == nullptr) return FALSE;
  PumpEvents();
  for (int i = 0; i < queued_count; ++i) {
    if (!Matches(queue[i], window, filter_min, filter_max)) continue;
    *msg = queue[i];
    if ((remove & PM_REMOVE) != 0) RemoveAt(i);
    return TRUE;
  }
  // WM_QUIT comes once nothing else is waiting.
  bool quit_wanted = (filter_min == 0 && filter_max == 0) ||
                     (WM_QUIT >= filter_min && WM_QUIT <= filter_max);
  if (quit_posted && quit_wanted) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(quit_exit_code);
    msg->time = SDL_GetTicks();
    if ((remove & PM_REMOVE) != 0) quit_posted = false;
    return TRUE;
  }
  return FALSE;
}

// No character messages are made: nothing in the program reads WM_CHAR.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  quit_posted = true;
  quit_exit_code = exit_code;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      if (wparam == VK_F4 && (lparam & KEY_ALT_HELD) != 0) Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        Send(window, WM_CLOSE, 0, 0);
      } else if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        if (HWND__* record = LiveWindow(window)) SDL_MinimizeWindow(record->sdl_window);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}
