// CreateWindowExA, DestroyWindow, ShowWindow, SetForegroundWindow and SetFocus
// over SDL windows. An SDL window is the client area only: the frame that the
// styles ask for is taken off the outer rectangle (window_frame.h) and left
// to a window manager, if there is one. Screen coordinates are those of the
// monitor the program is on (display_placement.h); a borderless window that
// covers it is full screen, the window manager's where one runs. Main thread
// only; depends on SDL2.
#include <stdio.h>
#include <string.h>

#include "shell/platform/common/record_table.h"
#include "shell/platform/sdl/display_placement.h"
#include "shell/platform/sdl/sdl_video.h"
#include "shell/platform/core/window_frame.h"

#if __has_include("shell/platform/resources/icon_image.h")
#include "shell/platform/resources/icon_image.h"
#define SNOWFIELD_WINDOW_ICON 1
#endif

namespace {

HWND__ windows[MAX_WINDOWS] = {};
HWND focus_window = nullptr;
// The display the program's last window was on: SDL's display 0, the
// primary monitor, until a window has been somewhere.
int home_display = 0;

Uint32 SdlFlags(const HWND__& window) {
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (!window.shown) flags |= SDL_WINDOW_HIDDEN;
  // The window manager then knows the window is full screen (EWMH's
  // _NET_WM_STATE_FULLSCREEN on X11), keeps panels below it and gives it the
  // monitor it is on.
  if (window.full_screen_by_manager) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if ((window.style & WS_CAPTION) == 0 && (window.style & WS_THICKFRAME) == 0) {
    flags |= SDL_WINDOW_BORDERLESS;
  }
  if ((window.style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
  return flags;
}

// The class icon becomes the window's icon, as the caption and task bar of
// Windows would show it.
void ApplyClassIcon(HWND__& window) {
#ifdef SNOWFIELD_WINDOW_ICON
  HICON icon = window.window_class->description.hIcon;
  if (icon == nullptr) return;
  IconImage image = {};
  if (!GetIconImage(icon, &image)) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(image.rgba), image.width, image.height, 32, image.width * 4,
      SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window.sdl_window, surface);
  SDL_FreeSurface(surface);
#else
  (void)window;
#endif
}

bool MakeSdlWindow(HWND__& window) {
  window.sdl_window = SDL_CreateWindow(window.title, window.client_x, window.client_y,
                                       window.client_width, window.client_height,
                                       SdlFlags(window));
  if (window.sdl_window == nullptr) {
    // SDL's reason names what is missing: the GL library it loads
    // ("Failed loading libGL.so.1: ...") or a GL driver for the display
    // ("Couldn't find matching GLX visual").
    fprintf(stderr, "snowfield: the OpenGL window cannot be made: %s\n%s", SDL_GetError(), GL_PACKAGES_HINT);
    return false;
  }
  ApplyClassIcon(window);
  return true;
}

}  // namespace

int HomeDisplay() {
  int count = SDL_GetNumVideoDisplays();
  if (home_display < 0 || home_display >= count) home_display = 0;
  return home_display;
}

bool HomeDisplayBounds(DesktopRect* bounds) {
  SDL_Rect rect;
  if (!EnsureVideo() || SDL_GetDisplayBounds(HomeDisplay(), &rect) != 0) return false;
  *bounds = DesktopRect{rect.x, rect.y, rect.w, rect.h};
  return true;
}

HWND__* LiveWindow(HWND window) { return LiveRecord(windows, window); }

HWND__* WindowFromSdl(Uint32 sdl_window_id) {
  for (HWND__& record : windows) {
    if (record.in_use && record.sdl_window != nullptr &&
        SDL_GetWindowID(record.sdl_window) == sdl_window_id) {
      return &record;
    }
  }
  return nullptr;
}

HWND__* WindowOfDc(HDC device_context) {
  for (HWND__& record : windows) {
    if (record.in_use && &record.device_context == device_context) return &record;
  }
  return nullptr;
}

bool ClassHasWindows(const WindowClassRecord* window_class) {
  for (const HWND__& record : windows) {
    if (record.in_use && record.window_class == window_class) return true;
  }
  return false;
}

HWND FocusWindow() {
  if (LiveWindow(focus_window) != nullptr) return focus_window;
  for (HWND__& record : windows) {
    if (record.in_use) return &record;
  }
  return nullptr;
}

bool RecreateSdlWindow(HWND__* window) {
  SDL_DestroyWindow(window->sdl_window);
  window->sdl_window = nullptr;
  return MakeSdlWindow(*window);
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
  WindowClassRecord* window_class = FindWindowClass(class_name);
  if (window_class == nullptr || parent != nullptr) return nullptr;  // no child windows here
  if (!EnsureVideo()) return nullptr;
  HWND__* window = FirstFreeRecord(windows);
  if (window == nullptr) return nullptr;
  *window = HWND__{};
  window->window_class = window_class;
  window->style = style;
  window->ex_style = ex_style;
  window->shown = (style & WS_VISIBLE) != 0;
  SDL_strlcpy(window->title, window_name != nullptr ? window_name : "", sizeof(window->title));
  DesktopRect display = {};
  if (!HomeDisplayBounds(&display)) return nullptr;
  bool window_manager = WindowManagerRuns();
  RECT insets = FrameInsets(style, ex_style);
  DesktopRect outer = PlaceOnDisplay(display, x, y, width, height);
  DesktopRect client = ClientRequest(outer, insets.left, insets.top,
                                     SDL_max(1, width - insets.left - insets.right),
                                     SDL_max(1, height - insets.top - insets.bottom),
                                     window_manager);
  window->client_x = client.x;
  window->client_y = client.y;
  window->client_width = client.width;
  window->client_height = client.height;
  bool borderless = (style & (WS_CAPTION | WS_THICKFRAME)) == 0;
  window->full_screen_by_manager =
      borderless && CoversDisplay(client, display) && window_manager;
  window->device_context.window = window;
  ApplyPixelFormatAttributes(DEFAULT_PIXEL_FORMAT);
  if (!MakeSdlWindow(*window)) {
    *window = HWND__{};
    return nullptr;
  }
  window->in_use = true;
  return window;
}

BOOL DestroyWindow(HWND handle) {
  HWND__* window = LiveWindow(handle);
  if (window == nullptr) return FALSE;
  window->window_class->description.lpfnWndProc(handle, WM_DESTROY, 0, 0);
  ForgetWindowMessages(handle);
  // The next window, full screen or not, goes to the monitor this one is on.
  int display = SDL_GetWindowDisplayIndex(window->sdl_window);
  if (display >= 0) home_display = display;
  if (focus_window == handle) focus_window = nullptr;
  SDL_DestroyWindow(window->sdl_window);
  *window = HWND__{};
  return TRUE;
}

BOOL ShowWindow(HWND handle, int show_command) {
  HWND__* window = LiveWindow(handle);
  if (window == nullptr) return FALSE;
  BOOL was_visible = window->shown ? TRUE : FALSE;
  if (show_command == SW_HIDE) {
    SDL_HideWindow(window->sdl_window);
    window->shown = false;
  } else {
    SDL_ShowWindow(window->sdl_window);
    window->shown = true;
    // A top-level window that appears becomes the active one.
    if (!was_visible) PostWindowMessage(handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  }
  return was_visible;
}

BOOL SetForegroundWindow(HWND handle) {
  HWND__* window = LiveWindow(handle);
  if (window == nullptr) return FALSE;
  SDL_RaiseWindow(window->sdl_window);
  return TRUE;
}

HWND SetFocus(HWND handle) {
  HWND previous = LiveWindow(focus_window) != nullptr ? focus_window : nullptr;
  HWND__* window = LiveWindow(handle);
  if (window == nullptr) return nullptr;
  focus_window = handle;
  // The X keyboard focus too: without a window manager nobody else gives it.
  if (window->shown) SDL_SetWindowInputFocus(window->sdl_window);
  return previous;
}
