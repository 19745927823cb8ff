// The pixel formats (common/device_context.h), wglCreateContext,
// wglMakeCurrent, wglDeleteContext and SwapBuffers over WebGL 1 contexts on
// the window's canvas, with emscripten's fixed-function emulation on each.
// SwapBuffers is where the program gives the browser its turn: the page shows
// the frame and runs its events, and the call returns, once the player fiber
// has run, when the next frame may be drawn. Main thread only; depends on web_page.js.
#include "shell/platform/common/record_table.h"
#include "shell/platform/web/web_page.h"

struct HGLRC__ {
  bool in_use;
  int page_context;  // emscripten's WebGL context handle
};

namespace {

constexpr int MAX_GL_CONTEXTS = 4;

// The formats on offer: double buffered (a canvas always is, and serves a
// request for single buffering too), with or without a depth buffer.
constexpr PixelFormat PIXEL_FORMATS[] = {
    {true, true, 0, 16}, {true, true, 0, 24}, {true, true, 8, 24}, {true, true, 0, 0}};
constexpr int PIXEL_FORMAT_COUNT = sizeof(PIXEL_FORMATS) / sizeof(PIXEL_FORMATS[0]);

HGLRC__ gl_contexts[MAX_GL_CONTEXTS] = {};
HGLRC__* current_context = nullptr;

HGLRC__* LiveContext(HGLRC handle) { return LiveRecord(gl_contexts, handle); }

}  // namespace

const PixelFormat* OfferedPixelFormats(int* count) {
  *count = PIXEL_FORMAT_COUNT;
  return PIXEL_FORMATS;
}

// The canvas takes any of them: its context is made for the format later.
bool TakePixelFormat(HWND__*, int) { return true; }

HDC LiveWindowDc(HWND handle) {
  HWND__* window = LiveWindow(handle);
  return window != nullptr ? &window->device_context : nullptr;
}

HGLRC wglCreateContext(HDC device_context) {
  HWND__* window = WindowOfDc(device_context);
  if (window == nullptr || window->device_context.pixel_format == 0) return nullptr;
  HGLRC__* record = FirstFreeRecord(gl_contexts);
  if (record == nullptr) return nullptr;
  int depth_bits = PIXEL_FORMATS[window->device_context.pixel_format - 1].depth_bits;
  int page_context = web_create_gl_context(depth_bits);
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

// The player fiber runs after the wait, just before the next frame: the
// sync entry that frame reads is then as of the frame's start, not of the
// end of the frame before (a frame late at a low frame rate).
BOOL SwapBuffers(HDC device_context) {
  if (WindowOfDc(device_context) == nullptr) return FALSE;
  web_wait_for_frame();
  RunDueThreads();
  return TRUE;
}
