// The message queue over the page's events: PeekMessageA, TranslateMessage,
// DispatchMessageA, PostQuitMessage and DefWindowProcA. html5.h callbacks,
// which run while the program yields to the browser, queue key presses as
// WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is held, and for F10 and Alt), a
// hidden tab as WM_ACTIVATE with the minimised state in wParam's high word,
// and the tab going away as WM_CLOSE. Leaving the browser's full screen by
// its own means (Escape) reads as the program's full-screen key. Main thread
// only; depends on emscripten's html5.h.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "shell/platform/web/virtual_keys.h"
#include "shell/platform/web/web_page.h"

namespace {

constexpr int QUEUE_CAPACITY = 256;
constexpr LPARAM KEY_ALT_HELD = 1L << 29;
constexpr LPARAM KEY_WAS_DOWN = 1L << 30;
constexpr LPARAM KEY_RELEASED = 1L << 31;

MSG queue[QUEUE_CAPACITY] = {};
int queued_count = 0;
bool quit_posted = false;
int quit_exit_code = 0;
bool page_events_on = false;
bool program_full_screen = false;

DWORD NowMs() { return static_cast<DWORD>(emscripten_get_now()); }

void Post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window == nullptr || queued_count == QUEUE_CAPACITY) return;  // a full queue drops, as Windows does
  MSG& entry = queue[queued_count++];
  entry = MSG{};
  entry.hwnd = window;
  entry.message = message;
  entry.wParam = wparam;
  entry.lParam = lparam;
  entry.time = NowMs();
}

LRESULT Send(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND__* window = LiveWindow(handle);
  if (window == nullptr) return 0;
  return window->window_class->description.lpfnWndProc(handle, message, wparam, lparam);
}

void PostKey(int virtual_key, bool down, bool repeat, bool alt) {
  bool system = alt || virtual_key == VK_F10 || virtual_key == VK_MENU;
  LPARAM lparam = 1;
  if (alt) lparam |= KEY_ALT_HELD;
  if (down && repeat) lparam |= KEY_WAS_DOWN;
  if (!down) lparam |= KEY_WAS_DOWN | KEY_RELEASED;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  Post(PageWindow(), message, static_cast<WPARAM>(virtual_key), lparam);
}

// Keys whose browser action (scrolling, help, find, going back) would take
// the page away from the intro; reload, full screen and the developer tools
// keep theirs.
bool KeepFromBrowser(int virtual_key, const EmscriptenKeyboardEvent& event) {
  if (event.ctrlKey || event.metaKey) return false;
  return virtual_key < VK_F5 || virtual_key > VK_F12;
}

EM_BOOL OnKey(int event_type, const EmscriptenKeyboardEvent* event, void*) {
  int virtual_key = VirtualKeyFromDomCode(event->code);
  if (virtual_key == 0 || PageWindow() == nullptr) return EM_FALSE;
  bool down = event_type == EMSCRIPTEN_EVENT_KEYDOWN;
  // In the browser's full screen Escape is the way out of it, as the page
  // promises the user; the program then sees its full-screen key.
  if (virtual_key == VK_ESCAPE && web_is_fullscreen() != 0) {
    if (down) web_exit_fullscreen();
    return EM_TRUE;
  }
  PostKey(virtual_key, down, event->repeat != 0, event->altKey != 0);
  return KeepFromBrowser(virtual_key, *event) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  WORD minimised = event->hidden ? 1 : 0;
  Post(PageWindow(), WM_ACTIVATE, MAKEWPARAM(event->hidden ? WA_INACTIVE : WA_ACTIVE, minimised), 0);
  return EM_FALSE;
}

EM_BOOL OnFullScreenChange(int, const EmscriptenFullscreenChangeEvent* event, void*) {
  if (event->isFullscreen || !program_full_screen) return EM_FALSE;
  program_full_screen = false;
  Post(PageWindow(), WM_KEYDOWN, VK_SPACE, 1);
  Post(PageWindow(), WM_KEYUP, VK_SPACE, 1 | KEY_WAS_DOWN | KEY_RELEASED);
  return EM_FALSE;
}

const char* OnUnload(int, const void*, void*) {
  Post(PageWindow(), WM_CLOSE, 0, 0);
  return nullptr;  // no question to the user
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

void EnsurePageEvents() {
  if (page_events_on) return;
  page_events_on = true;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                           OnFullScreenChange);
  emscripten_set_beforeunload_callback(nullptr, OnUnload);
}

void SetProgramFullScreen(bool on) { program_full_screen = on; }
bool ProgramFullScreen() { return program_full_screen; }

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
    msg->time = NowMs();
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
      if ((wparam & 0xFFF0) == SC_CLOSE) Send(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}
