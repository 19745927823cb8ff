// What the SDL window services share among their files: the records behind
// HWND and HDC, and the lazy start of SDL's video. Main
// thread only, like the Win32 calls they implement.
#pragma once

#include <SDL.h>

#include "shell/platform/common/device_context.h"
#include "shell/platform/common/message_queue.h"
#include "shell/platform/common/window_classes.h"
#include "shell/platform/platform.h"

constexpr int MAX_WINDOWS = 8;

// Said after a window or GL context that cannot be made: what provides OpenGL
// on the Debian 12 the release is built for.
constexpr char GL_PACKAGES_HINT[] =
    "snowfield: OpenGL comes from the packages libgl1 and libgl1-mesa-dri (Debian 12) and a display's GL driver\n";

struct HWND__ {
  bool in_use;
  SDL_Window* sdl_window;
  WindowClassRecord* window_class;
  DWORD style;
  DWORD ex_style;
  int client_x, client_y, client_width, client_height;  // desktop coordinates
  bool full_screen_by_manager;  // a borderless window over its display, a window manager running
  char title[256];
  bool shown;
  bool minimised;
  HDC__ device_context;
};

// Starts SDL's video (and events) once; false when there is no display.
bool EnsureVideo();

struct DesktopRect;
// SDL's index of the display the program is on, and its bounds: the screen
// of GetSystemMetrics and of window positions. False without video.
int HomeDisplay();
bool HomeDisplayBounds(DesktopRect* bounds);
// Whether a window manager runs where SDL's video shows its windows.
bool WindowManagerRuns();

// The record of a live window, or null for a stale or foreign handle.
HWND__* LiveWindow(HWND window);
HWND__* WindowFromSdl(Uint32 sdl_window_id);
// Replaces the window's SDL window by one made with the GL attributes now set;
// it keeps place, size, title, icon and visibility. False when SDL refuses.
bool RecreateSdlWindow(HWND__* window);
// Sets SDL's GL attributes for one of the pixel formats that
// ChoosePixelFormat offers (1-based); windows are made with the current ones.
constexpr int DEFAULT_PIXEL_FORMAT = 1;
bool ApplyPixelFormatAttributes(int format);
// The window that key events go to when SDL names none.
HWND FocusWindow();
