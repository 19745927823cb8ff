// The capture's windows: records with a class, a client size and an RGBA
// colour buffer that the GL context of the window's DC draws into. There is
// no screen; a window is only its client area. Main thread only.
#pragma once

#include <stdint.h>

#include <vector>

#include "shell/platform/platform.h"

struct CaptureWindowClass {
  bool in_use;
  char name[64];
  WNDPROC procedure;
  HINSTANCE instance;
};

struct HWND__ {
  bool in_use;
  CaptureWindowClass* window_class;
  int client_width, client_height;
  std::vector<uint8_t> colour_buffer;  // client_width × client_height RGBA, bottom row first
  bool dc_out;  // GetDC handed out its device context
  int pixel_format;
};

struct HDC__ {
  HWND__* window;
};

// The live window behind a handle or a device context, or null.
HWND__* LiveCaptureWindow(HWND handle);
HWND__* WindowOfCaptureDc(HDC device_context);
// The window most recently created and still alive, or null.
HWND CurrentCaptureWindow();
