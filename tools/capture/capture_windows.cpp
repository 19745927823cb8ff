// Window classes and windows, the screen's metrics and the display mode of
// the capture: everything succeeds as on a desktop of the chosen size, and a
// window's client area is what it would be on Windows with the classic frame
// (window_frame.h, also AdjustWindowRectEx). Main thread only; depends on the
// capture run for the screen size.
#include "tools/capture/capture_windows.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "shell/platform/core/window_frame.h"
#include "tools/capture/capture_run.h"

namespace {

// Backs the Win32 window calls with small fixed tables: a window handle is the address of an
// entry, and no real window exists behind it. A class has to be registered before a window can be
// created from it, and the window then keeps a pointer to the class record. Calls that take a
// handle first look it up among the live entries, so a null or destroyed one is refused. The
// window procedure is called directly, before ShowWindow or DestroyWindow returns, instead of
// through a message queue.
constexpr int MAX_CLASSES = 4;
constexpr int MAX_WINDOWS = 4;

CaptureWindowClass classes[MAX_CLASSES] = {};
HWND__ windows[MAX_WINDOWS] = {};
// Entry i belongs to windows[i]; GetDC and WindowOfCaptureDc both rely on the shared index.
HDC__ device_contexts[MAX_WINDOWS] = {};
HWND current_window = nullptr;
int cursor_count = 0;

// Case is ignored, as Windows does for class names, so "Main" and "MAIN" are one class.
CaptureWindowClass* FindClass(LPCSTR name) {
  if (name == nullptr) return nullptr;
  for (CaptureWindowClass& record : classes) {
    if (record.in_use && strcasecmp(record.name, name) == 0) return &record;
  }
  return nullptr;
}

}  // namespace

// The handle is only compared with the table's addresses and never dereferenced, so null or a
// foreign pointer simply gives null.
HWND__* LiveCaptureWindow(HWND handle) {
  for (HWND__& window : windows) {
    if (&window == handle && window.in_use) return &window;
  }
  return nullptr;
}

// A context counts only between GetDC and ReleaseDC. DestroyWindow leaves dc_out as it was, which
// is why in_use is tested too.
HWND__* WindowOfCaptureDc(HDC device_context) {
  for (int i = 0; i < MAX_WINDOWS; ++i) {
    if (&device_contexts[i] == device_context && windows[i].in_use && windows[i].dc_out) {
      return &windows[i];
    }
  }
  return nullptr;
}

HWND CurrentCaptureWindow() { return LiveCaptureWindow(current_window); }

int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return capture_run.screen_width;
  if (index == SM_CYSCREEN) return capture_run.screen_height;
  return 0;
}

// Any mode of the screen's size is granted; the capture has no other.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
  if (mode == nullptr) return DISP_CHANGE_SUCCESSFUL;
  // A size field means something only when its flag is set. On an 800 × 600 screen a width of 1024
  // is refused, while a mode with neither flag passes.
  if ((mode->dmFields & DM_PELSWIDTH) != 0 &&
      static_cast<int>(mode->dmPelsWidth) != capture_run.screen_width) {
    return DISP_CHANGE_BADMODE;
  }
  if ((mode->dmFields & DM_PELSHEIGHT) != 0 &&
      static_cast<int>(mode->dmPelsHeight) != capture_run.screen_height) {
    return DISP_CHANGE_BADMODE;
  }
  return DISP_CHANGE_SUCCESSFUL;
}

// Keeps a counter as Windows does: the first hide returns -1, so a loop that hides until the
// result is negative ends after one call.
int ShowCursor(BOOL show) {
  cursor_count += show ? 1 : -1;
  return cursor_count;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
  static int arrow = 0;
  return reinterpret_cast<HCURSOR>(&arrow);
}

ATOM RegisterClassA(const WNDCLASSA* window_class) {
  // Names of up to 63 characters fit with their terminator; a longer one is refused, since a cut
  // name could no longer be found. A name already registered fails as well.
  if (window_class == nullptr || window_class->lpszClassName == nullptr ||
      window_class->lpfnWndProc == nullptr || FindClass(window_class->lpszClassName) != nullptr ||
      strlen(window_class->lpszClassName) >= sizeof(classes[0].name)) {
    return 0;
  }
  for (int i = 0; i < MAX_CLASSES; ++i) {
    if (classes[i].in_use) continue;
    classes[i] = CaptureWindowClass{true, {}, window_class->lpfnWndProc, window_class->hInstance};
    snprintf(classes[i].name, sizeof(classes[i].name), "%s", window_class->lpszClassName);
    // Non-zero for every slot, because 0 means failure: slot 0 gives 0xC000, slot 3 gives 0xC003.
    return static_cast<ATOM>(0xC000 + i);
  }
  return 0;
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
  CaptureWindowClass* record = FindClass(class_name);
  if (record == nullptr) return FALSE;
  for (const HWND__& window : windows) {
    // A window still points at this record, and clearing it would leave that window with a null
    // procedure.
    if (window.in_use && window.window_class == record) return FALSE;
  }
  *record = CaptureWindowClass{};
  return TRUE;
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR, DWORD style, int, int, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
  CaptureWindowClass* window_class = FindClass(class_name);
  if (window_class == nullptr) return nullptr;
  // The caller passes the outer size. With insets of 4 on the left and right, a width of 648
  // leaves a client width of 640.
  RECT insets = FrameInsets(style, ex_style);
  int client_width = width - insets.left - insets.right;
  int client_height = height - insets.top - insets.bottom;
  if (client_width < 1 || client_height < 1) return nullptr;
  for (HWND__& window : windows) {
    if (window.in_use) continue;
    window.in_use = true;
    window.window_class = window_class;
    window.client_width = client_width;
    window.client_height = client_height;
    // The cast comes first so that the product is computed in size_t. A 640 × 480 client takes
    // 1,228,800 bytes, all zero at first.
    window.colour_buffer.assign(static_cast<size_t>(client_width) * client_height * 4, 0);
    window.dc_out = false;
    window.pixel_format = 0;
    current_window = &window;
    return &window;
  }
  return nullptr;
}

BOOL DestroyWindow(HWND handle) {
  HWND__* window = LiveCaptureWindow(handle);
  if (window == nullptr) return FALSE;
  // Sent while the entry is still live, so the procedure can still use the handle, for example to
  // release its device context.
  window->window_class->procedure(handle, WM_DESTROY, 0, 0);
  window->in_use = false;
  window->colour_buffer.clear();
  window->colour_buffer.shrink_to_fit();
  if (current_window == handle) current_window = nullptr;
  return TRUE;
}

// Shown at once and active, as a new top-level window on a desktop is.
BOOL ShowWindow(HWND handle, int) {
  HWND__* window = LiveCaptureWindow(handle);
  if (window == nullptr) return FALSE;
  window->window_class->procedure(handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  // The result of ShowWindow tells whether the window was visible before, not whether the call
  // worked.
  return FALSE;
}

BOOL SetForegroundWindow(HWND handle) { return LiveCaptureWindow(handle) != nullptr ? TRUE : FALSE; }

HWND SetFocus(HWND handle) { return LiveCaptureWindow(handle) != nullptr ? handle : nullptr; }

HDC GetDC(HWND handle) {
  HWND__* window = LiveCaptureWindow(handle);
  if (window == nullptr) return nullptr;
  int index = static_cast<int>(window - windows);
  device_contexts[index].window = window;
  window->dc_out = true;
  return &device_contexts[index];
}

int ReleaseDC(HWND handle, HDC device_context) {
  HWND__* window = WindowOfCaptureDc(device_context);
  // The context has to belong to the very window named by the handle.
  if (window == nullptr || window != LiveCaptureWindow(handle)) return 0;
  window->dc_out = false;
  return 1;
}
