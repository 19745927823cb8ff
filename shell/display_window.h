// The display window: render size, window class, optional full-screen mode,
// the window, its device context, pixel format and GL context, and their
// teardown. Main thread only; reaches the system through platform.h and has
// the render set-up prepare each new context.
#pragma once

#include "shell/platform/platform.h"

constexpr int DEFAULT_WINDOW_WIDTH = 800;  // render size when windowed
constexpr int DEFAULT_WINDOW_HEIGHT = 500;
constexpr int DISPLAY_BITS_PER_PIXEL = 32;  // full-screen mode and pixel format
constexpr int DEPTH_BUFFER_BITS = 16;

extern const char WINDOW_CLASS_NAME[];  // "mandrel2718"

extern HINSTANCE instance_handle;
extern HWND window_handle;  // null when there is none
extern HDC device_context;  // the window's own DC; the main loop swaps through it
extern HGLRC render_context;  // null when there is none
extern PIXELFORMATDESCRIPTOR pixel_format_descriptor;

// Set once a creation failure has been shown: the Linux entry then ends with
// a non-zero exit code, so that a script or a launcher sees the program failed.
extern bool display_window_failed;

// 1 when window and context are ready and the render state is set up; 0 after
// a failure that has been shown to the user and cleaned up. Reads
// is_fullscreen and clears it when the user settles for a window.
int CreateDisplayWindow(const char* title);
// Restores the display mode and releases whatever exists, in reverse order of
// creation; every failure is shown and the teardown goes on.
void DestroyDisplayWindow();
