// GetDC, ReleaseDC, ChoosePixelFormat, SetPixelFormat, wglCreateContext,
// wglMakeCurrent, wglDeleteContext and SwapBuffers over WebGL 1 contexts on
// the window's canvas, with emscripten's fixed-function emulation on each.
// SwapBuffers is where the program gives the browser its turn: the page shows
// the frame, runs its events and the player fiber, and the call returns when
// the next frame may be drawn. Main thread only; depends on web_page.js.
#include "shell/platform/web/web_page.h"

struct HGLRC__ {
  bool in_use;
  int page_context;  // emscripten's WebGL context handle
};

namespace {

constexpr int MAX_GL_CONTEXTS = 4;

// The formats on offer: 8 bits for each colour, double buffered (a canvas
// always is), with or without a depth buffer.
struct PixelFormat {
  int alpha_bits;
  int depth_bits;
};

constexpr PixelFormat PIXEL_FORMATS[] = {{0, 16}, {0, 24}, {8, 24}, {0, 0}};
constexpr int PIXEL_FORMAT_COUNT = sizeof(PIXEL_FORMATS) / sizeof(PIXEL_FORMATS[0]);

HGLRC__ gl_contexts[MAX_GL_CONTEXTS] = {};
HGLRC__* current_context = nullptr;

HGLRC__* LiveContext(HGLRC handle) {
  for (HGLRC__& record : gl_contexts) {
    if (&record == handle && record.in_use) return &record;
  }
  return nullptr;
}

}  // namespace

HDC GetDC(HWND handle) {
  HWND__* window = LiveWindow(handle);
  return window != nullptr ? &window->device_context : nullptr;
}

int ReleaseDC(HWND handle, HDC device_context) {
  HWND__* window = LiveWindow(handle);
  return window != nullptr && &window->device_context == device_context ? 1 : 0;
}

int ChoosePixelFormat(HDC device_context, const PIXELFORMATDESCRIPTOR* descriptor) {
  if (WindowOfDc(device_context) == nullptr || descriptor == nullptr) return 0;
  if (descriptor->nSize != sizeof(PIXELFORMATDESCRIPTOR) ||
      descriptor->iPixelType != PFD_TYPE_RGBA) {
    return 0;
  }
  // Alpha if asked, then the smallest depth buffer that holds the asked bits.
  int best = 0;
  int best_score = 0x7FFFFFFF;
  for (int i = 0; i < PIXEL_FORMAT_COUNT; ++i) {
    const PixelFormat& format = PIXEL_FORMATS[i];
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
  if (window == nullptr || format < 1 || format > PIXEL_FORMAT_COUNT) return FALSE;
  // As on Windows, a window's pixel format is set once.
  if (window->device_context.pixel_format != 0) {
    return window->device_context.pixel_format == format ? TRUE : FALSE;
  }
  window->device_context.pixel_format = format;
  window->device_context.depth_bits = PIXEL_FORMATS[format - 1].depth_bits;
  return TRUE;
}

HGLRC wglCreateContext(HDC device_context) {
  HWND__* window = WindowOfDc(device_context);
  if (window == nullptr || window->device_context.pixel_format == 0) return nullptr;
  HGLRC__* record = nullptr;
  for (HGLRC__& candidate : gl_contexts) {
    if (!candidate.in_use) {
      record = &candidate;
      break;
    }
  }
  if (record == nullptr) return nullptr;
  int page_context = web_create_gl_context(window->device_context.depth_bits);
  if (page_context == 0) return nullptr;
  record->in_use = true;
  record->page_context = page_context;
  return record;
}

BOOL wglMakeCurrent(HDC device_context, HGLRC render_context) {
  if (render_context == nullptr) {
    if (current_context != nullptr) web_make_gl_current(0);
    current_context = nullptr;
    return TRUE;
  }
  HGLRC__* context = LiveContext(render_context);
  if (WindowOfDc(device_context) == nullptr || context == nullptr) return FALSE;
  if (web_make_gl_current(context->page_context) == 0) return FALSE;
  if (current_context != context) WebGlResetContextState();
  current_context = context;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC render_context) {
  HGLRC__* context = LiveContext(render_context);
  if (context == nullptr) return FALSE;
  if (current_context == context) {
    web_make_gl_current(0);
    current_context = nullptr;
  }
  web_delete_gl_context(context->page_context);
  WebGlResetContextState();
  *context = HGLRC__{};
  return TRUE;
}

BOOL SwapBuffers(HDC device_context) {
  if (WindowOfDc(device_context) == nullptr) return FALSE;
  RunDueThreads();
  web_wait_for_frame();
  return TRUE;
}
