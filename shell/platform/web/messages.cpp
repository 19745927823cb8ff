// The page's events into the shared message queue (common/message_queue.h).
// html5.h callbacks, which run while the program yields to the browser, queue
// key presses as WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is held, and for
// F10 and Alt), a hidden tab as WM_ACTIVATE with the minimised state in wParam's high word,
// and the tab going away as WM_CLOSE. Leaving the browser's full screen by
// its own means (Escape) reads as the program's full-screen key. Main thread
// only; depends on emscripten's html5.h.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "shell/platform/common/message_queue.h"
#include "shell/platform/web/virtual_keys.h"
#include "shell/platform/web/web_page.h"

namespace {

bool page_events_on = false;
bool program_full_screen = false;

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
  PostKeyMessage(PageWindow(), virtual_key, down, event->repeat != 0, event->altKey != 0, 0);
  return KeepFromBrowser(virtual_key, *event) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  WORD minimised = event->hidden ? 1 : 0;
  PostWindowMessage(PageWindow(), WM_ACTIVATE,
                    MAKEWPARAM(event->hidden ? WA_INACTIVE : WA_ACTIVE, minimised), 0);
  return EM_FALSE;
}

EM_BOOL OnFullScreenChange(int, const EmscriptenFullscreenChangeEvent* event, void*) {
  if (event->isFullscreen || !program_full_screen) return EM_FALSE;
  program_full_screen = false;
  PostWindowMessage(PageWindow(), WM_KEYDOWN, VK_SPACE, 1);
  PostWindowMessage(PageWindow(), WM_KEYUP, VK_SPACE, 1 | KEY_WAS_DOWN | KEY_RELEASED);
  return EM_FALSE;
}

const char* OnUnload(int, const void*, void*) {
  PostWindowMessage(PageWindow(), WM_CLOSE, 0, 0);
  return nullptr;  // no question to the user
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

// The page's events come through the callbacks while the program yields
// (SwapBuffers, Sleep), so there is nothing to fetch here.
void PumpWindowEvents() {}

DWORD MessageTimeMs() { return static_cast<DWORD>(emscripten_get_now()); }

WNDPROC LiveWindowProc(HWND handle) {
  HWND__* window = LiveWindow(handle);
  return window != nullptr ? window->window_class->description.lpfnWndProc : nullptr;
}

// A page cannot minimise its tab; the program's window stays as it is.
void MinimiseWindow(HWND) {}
