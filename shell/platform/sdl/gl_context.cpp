// The pixel formats (common/device_context.h), wglCreateContext,
// wglMakeCurrent, wglDeleteContext and SwapBuffers over SDL's OpenGL
// compatibility contexts. X11 fixes a window's visual when it is made, so a
// pixel format other than the one a window was made with makes its SDL
// window anew (still hidden at that point in the usual order of calls).
// Main thread only; depends on SDL2.
#include <stdio.h>

#include "shell/platform/common/record_table.h"
#include "shell/platform/sdl/sdl_video.h"

struct HGLRC__ {
  bool in_use;
  SDL_GLContext sdl_context;
};

namespace {

constexpr int MAX_GL_CONTEXTS = 4;

// The formats on offer: double or single buffered.
constexpr PixelFormat PIXEL_FORMATS[] = {
    {true, false, 0, 16}, {true, false, 0, 24}, {true, false, 8, 24}, {true, false, 0, 0},
    {false, true, 0, 16}, {false, true, 0, 24}, {false, true, 8, 24}, {false, true, 0, 0},
};
constexpr int PIXEL_FORMAT_COUNT = sizeof(PIXEL_FORMATS) / sizeof(PIXEL_FORMATS[0]);

HGLRC__ gl_contexts[MAX_GL_CONTEXTS] = {};

HGLRC__* LiveContext(HGLRC handle) { return LiveRecord(gl_contexts, handle); }

}  // namespace

// The program's GL and GLU calls, taken from the system's libraries once a
// context exists (gl_calls.cpp, which only the program links; weak, so that
// a test that links GL itself has none and calls GL directly).
bool LoadGlCalls() __attribute__((weak));

namespace {

}  // namespace

bool ApplyPixelFormatAttributes(int format) {
  if (format < 1 || format > PIXEL_FORMAT_COUNT) return false;
  const PixelFormat& chosen = PIXEL_FORMATS[format - 1];
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, chosen.alpha_bits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, chosen.depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, chosen.double_buffer ? 1 : 0);
  // The program draws with OpenGL 1.1; a compatibility context keeps it all.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  return true;
}

HDC LiveWindowDc(HWND handle) {
  HWND__* window = LiveWindow(handle);
  return window != nullptr ? &window->device_context : nullptr;
}

const PixelFormat* OfferedPixelFormats(int* count) {
  *count = PIXEL_FORMAT_COUNT;
  return PIXEL_FORMATS;
}

bool TakePixelFormat(HWND__* window, int format) {
  ApplyPixelFormatAttributes(format);
  return format == DEFAULT_PIXEL_FORMAT || RecreateSdlWindow(window);
}

HGLRC wglCreateContext(HDC device_context) {
  HWND__* window = WindowOfDc(device_context);
  if (window == nullptr || window->device_context.pixel_format == 0) return nullptr;
  HGLRC__* record = FirstFreeRecord(gl_contexts);
  if (record == nullptr) return nullptr;
  ApplyPixelFormatAttributes(window->device_context.pixel_format);
  // SDL makes a new context current; WGL does not, so the old one comes back.
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous_context = SDL_GL_GetCurrentContext();
  SDL_GLContext context = SDL_GL_CreateContext(window->sdl_window);
  if (context == nullptr) {
    fprintf(stderr, "snowfield: the OpenGL context cannot be made: %s\n%s", SDL_GetError(), GL_PACKAGES_HINT);
    return nullptr;
  }
  if (LoadGlCalls != nullptr) {
    // GL's calls are taken with the new context current, as some drivers want.
    SDL_GL_MakeCurrent(window->sdl_window, context);
    if (!LoadGlCalls()) {
      fprintf(stderr, "%s", GL_PACKAGES_HINT);
      SDL_GL_MakeCurrent(previous_window, previous_context);
      SDL_GL_DeleteContext(context);
      return nullptr;
    }
  }
  SDL_GL_MakeCurrent(previous_window, previous_context);
  record->in_use = true;
  record->sdl_context = context;
  return record;
}

BOOL wglMakeCurrent(HDC device_context, HGLRC render_context) {
  if (render_context == nullptr) {
    if (SDL_GL_GetCurrentContext() == nullptr) return TRUE;
    return SDL_GL_MakeCurrent(nullptr, nullptr) == 0 ? TRUE : FALSE;
  }
  HWND__* window = WindowOfDc(device_context);
  HGLRC__* context = LiveContext(render_context);
  if (window == nullptr || context == nullptr) return FALSE;
  return SDL_GL_MakeCurrent(window->sdl_window, context->sdl_context) == 0 ? TRUE : FALSE;
}

BOOL wglDeleteContext(HGLRC render_context) {
  HGLRC__* context = LiveContext(render_context);
  if (context == nullptr) return FALSE;
  if (SDL_GL_GetCurrentContext() == context->sdl_context) SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(context->sdl_context);
  *context = HGLRC__{};
  return TRUE;
}

BOOL SwapBuffers(HDC device_context) {
  HWND__* window = WindowOfDc(device_context);
  if (window == nullptr) return FALSE;
  SDL_GL_SwapWindow(window->sdl_window);
  return TRUE;
}
