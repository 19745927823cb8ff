// GetDC, ReleaseDC, ChoosePixelFormat and SetPixelFormat of
// device_context.h. Main thread only.
#include "shell/platform/common/device_context.h"

HDC GetDC(HWND window) { return LiveWindowDc(window); }

int ReleaseDC(HWND window, HDC device_context) {
  HDC own = LiveWindowDc(window);
  return own != nullptr && own == device_context ? 1 : 0;
}

int ChoosePixelFormat(HDC device_context, const PIXELFORMATDESCRIPTOR* descriptor) {
  if (WindowOfDc(device_context) == nullptr || descriptor == nullptr) return 0;
  if (descriptor->nSize != sizeof(PIXELFORMATDESCRIPTOR) ||
      descriptor->iPixelType != PFD_TYPE_RGBA) {
    return 0;
  }
  // The closest format: the buffering asked for, alpha if asked, then the
  // smallest depth buffer that holds the asked bits (or the deepest there is).
  bool double_buffer = (descriptor->dwFlags & PFD_DOUBLEBUFFER) != 0;
  int count = 0;
  const PixelFormat* formats = OfferedPixelFormats(&count);
  int best = 0;
  int best_score = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i) {
    const PixelFormat& format = formats[i];
    if (!(double_buffer ? format.double_buffer : format.single_buffer)) continue;
    if ((format.alpha_bits > 0) != (descriptor->cAlphaBits > 0)) continue;
    int depth_gap = format.depth_bits - descriptor->cDepthBits;
    int score = depth_gap >= 0 ? depth_gap : 1000 - depth_gap;
    if (score < best_score) {
      best_score = score;
      best = i + 1;
    }
  }
  return best;
}

BOOL SetPixelFormat(HDC device_context, int format, const PIXELFORMATDESCRIPTOR*) {
  HWND__* window = WindowOfDc(device_context);
  int count = 0;
  OfferedPixelFormats(&count);
  if (window == nullptr || format < 1 || format > count) return FALSE;
  // As on Windows, a window's pixel format is set once.
  if (device_context->pixel_format != 0) {
    return device_context->pixel_format == format ? TRUE : FALSE;
  }
  if (!TakePixelFormat(window, format)) return FALSE;
  device_context->pixel_format = format;
  return TRUE;
}
