// The device context and pixel formats that the SDL and browser backends
// share: GetDC, ReleaseDC, ChoosePixelFormat and SetPixelFormat over the
// formats a backend offers. Main thread only. The backend provides the hooks
// at the end: its windows, its formats and what taking one asks of it.
#pragma once

#include "shell/platform/platform.h"

// The device context of a window: the class has its own DC, so one per window.
struct HDC__ {
  HWND__* window;
  int pixel_format;  // 0 until SetPixelFormat
};

// A format on offer: 8 bits for each colour, and the buffering it serves.
struct PixelFormat {
  bool double_buffer;  // serves a request for PFD_DOUBLEBUFFER
  bool single_buffer;  // serves a request without it
  int alpha_bits;
  int depth_bits;
};

// From the backend: the live window whose device context this is, or null.
HWND__* WindowOfDc(HDC device_context);
// From the backend: the device context of a live window, or null.
HDC LiveWindowDc(HWND window);
// From the backend: the formats it offers, numbered from 1 in this order.
const PixelFormat* OfferedPixelFormats(int* count);
// From the backend: readies the window for the format (1-based, in range)
// that SetPixelFormat sets on it; false when it cannot.
bool TakePixelFormat(HWND__* window, int format);
