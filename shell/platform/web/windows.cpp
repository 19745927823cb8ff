// CreateWindowExA, DestroyWindow, ShowWindow, SetForegroundWindow and
// SetFocus over the page: a window is the canvas of its client area (the
// frame that the styles ask for is taken off, as the SDL backend does), and
// the page holds one at a time, as the program makes them; its class comes
// from the shared table (common/window_classes.h). Main thread only; depends on web_page.js.
#include "shell/platform/core/window_frame.h"
#include "shell/platform/web/web_page.h"

namespace {

HWND__ page_window = {};

}  // namespace

bool ClassHasWindows(const WindowClassRecord* window_class) {
  return page_window.in_use && page_window.window_class == window_class;
}

HWND__* LiveWindow(HWND window) {
  return window == &page_window && page_window.in_use ? &page_window : nullptr;
}

HWND__* WindowOfDc(HDC device_context) {
  return page_window.in_use && device_context == &page_window.device_context ? &page_window
                                                                             : nullptr;
}

HWND PageWindow() { return page_window.in_use ? &page_window : nullptr; }

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int,
                     int, int width, int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
  WindowClassRecord* window_class = FindWindowClass(class_name);
  if (window_class == nullptr || parent != nullptr) return nullptr;  // no child windows here
  if (page_window.in_use) return nullptr;  // the page has room for one
  EnsurePageEvents();
  page_window = HWND__{};
  page_window.window_class = window_class;
  page_window.style = style;
  page_window.ex_style = ex_style;
  page_window.shown = (style & WS_VISIBLE) != 0;
  RECT insets = FrameInsets(style, ex_style);
  page_window.client_width = width - insets.left - insets.right;
  page_window.client_height = height - insets.top - insets.bottom;
  if (page_window.client_width < 1) page_window.client_width = 1;
  if (page_window.client_height < 1) page_window.client_height = 1;
  page_window.device_context.window = &page_window;
  web_create_canvas(page_window.client_width, page_window.client_height,
                    window_name != nullptr ? window_name : "");
  web_show_canvas(page_window.shown ? 1 : 0);
  page_window.in_use = true;
  return &page_window;
}

BOOL DestroyWindow(HWND handle) {
  HWND__* window = LiveWindow(handle);
  if (window == nullptr) return FALSE;
  window->window_class->description.lpfnWndProc(handle, WM_DESTROY, 0, 0);
  ForgetWindowMessages(handle);
  web_remove_canvas();
  *window = HWND__{};
  return TRUE;
}

BOOL ShowWindow(HWND handle, int show_command) {
  HWND__* window = LiveWindow(handle);
  if (window == nullptr) return FALSE;
  BOOL was_visible = window->shown ? TRUE : FALSE;
  window->shown = show_command != SW_HIDE;
  web_show_canvas(window->shown ? 1 : 0);
  // A top-level window that appears becomes the active one.
  if (window->shown && !was_visible) {
    PostWindowMessage(handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  }
  return was_visible;
}

// The page's one window is in front and has the keys whenever it exists.
BOOL SetForegroundWindow(HWND handle) { return LiveWindow(handle) != nullptr ? TRUE : FALSE; }

HWND SetFocus(HWND handle) {
  static HWND focused = nullptr;
  if (LiveWindow(handle) == nullptr) return nullptr;
  HWND previous = LiveWindow(focused) != nullptr ? focused : nullptr;
  focused = handle;
  return previous;
}
