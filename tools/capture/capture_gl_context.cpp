// The pixel format, WGL and SwapBuffers of the capture over Mesa's offscreen
// contexts: a context draws into the colour buffer of the window whose DC it
// is made current with, and SwapBuffers hands that picture to the capture.
// Main thread only; depends on OSMesa, the capture's windows and its run.
#include <GL/osmesa.h>

#include "tools/capture/capture_run.h"
#include "tools/capture/capture_windows.h"

struct HGLRC__ {
  bool in_use;
  OSMesaContext context;
};

namespace {

constexpr int MAX_CONTEXTS = 4;
// The one format offered: RGBA, 32-bit colour, 16-bit depth, double-buffered
// as far as the program can tell.
constexpr int CAPTURE_PIXEL_FORMAT = 1;
constexpr int DEPTH_BITS = 16;

HGLRC__ contexts[MAX_CONTEXTS] = {};
HGLRC current_context = nullptr;
HDC current_dc = nullptr;

HGLRC__* LiveContext(HGLRC handle) {
  for (HGLRC__& record : contexts) {
    if (&record == handle && record.in_use) return &record;
  }
  return nullptr;
}

}  // namespace

int ChoosePixelFormat(HDC device_context, const PIXELFORMATDESCRIPTOR* descriptor) {
  if (WindowOfCaptureDc(device_context) == nullptr || descriptor == nullptr) return 0;
  if (descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
  return CAPTURE_PIXEL_FORMAT;
}

BOOL SetPixelFormat(HDC device_context, int format, const PIXELFORMATDESCRIPTOR*) {
  HWND__* window = WindowOfCaptureDc(device_context);
  if (window == nullptr || format != CAPTURE_PIXEL_FORMAT || window->pixel_format != 0) {
    return FALSE;
  }
  window->pixel_format = format;
  return TRUE;
}

HGLRC wglCreateContext(HDC device_context) {
  HWND__* window = WindowOfCaptureDc(device_context);
  if (window == nullptr || window->pixel_format == 0) return nullptr;
  for (HGLRC__& record : contexts) {
    if (record.in_use) continue;
    record.context = OSMesaCreateContextExt(OSMESA_RGBA, DEPTH_BITS, 0, 0, nullptr);
    if (record.context == nullptr) return nullptr;
    record.in_use = true;
    return &record;
  }
  return nullptr;
}

BOOL wglMakeCurrent(HDC device_context, HGLRC render_context) {
  if (render_context == nullptr) {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    current_context = nullptr;
    current_dc = nullptr;
    return TRUE;
  }
  HWND__* window = WindowOfCaptureDc(device_context);
  HGLRC__* record = LiveContext(render_context);
  if (window == nullptr || record == nullptr) return FALSE;
  if (!OSMesaMakeCurrent(record->context, window->colour_buffer.data(), GL_UNSIGNED_BYTE,
                         window->client_width, window->client_height)) {
    return FALSE;
  }
  current_context = render_context;
  current_dc = device_context;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC render_context) {
  HGLRC__* record = LiveContext(render_context);
  if (record == nullptr) return FALSE;
  if (current_context == render_context) {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    current_context = nullptr;
    current_dc = nullptr;
  }
  OSMesaDestroyContext(record->context);
  *record = HGLRC__{};
  return TRUE;
}

// The context renders straight into the window's buffer: once GL has
// finished, that buffer is the frame.
BOOL SwapBuffers(HDC device_context) {
  HWND__* window = WindowOfCaptureDc(device_context);
  if (window == nullptr) return FALSE;
  if (current_dc == device_context) glFinish();
  PresentCaptureFrame(window->colour_buffer.data(), window->client_width, window->client_height);
  return TRUE;
}
