// The pixels behind an HICON from LoadIconA, for a window layer that sets
// its own window icon (the SDL one). Builds without Win32 only; main thread.
#pragma once

#include <stdint.h>

#include "shell/platform/platform.h"

struct IconImage {
  int32_t width;
  int32_t height;
  const unsigned char* rgba;  // width * height * 4 bytes, straight alpha, top row first; valid for the whole run
};

// The largest image of the icon; false (out untouched) for a handle that
// LoadIconA did not return.
bool GetIconImage(HICON icon, IconImage* out);
