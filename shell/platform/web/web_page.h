// What the browser services share among their files: the records behind
// HWND and HDC, the page functions of web_page.js that they call, and the
// hooks between the message queue, the windows and the scheduler of the
// player fiber. Main thread only: the page has no other.
#pragma once

#include "shell/platform/common/device_context.h"
#include "shell/platform/common/message_queue.h"
#include "shell/platform/common/window_classes.h"
#include "shell/platform/platform.h"

// The page shows one window at a time: its client area is the canvas.
struct HWND__ {
  bool in_use;
  WindowClassRecord* window_class;
  DWORD style;
  DWORD ex_style;
  int client_width, client_height;
  bool shown;
  HDC__ device_context;
};

// The live window, or null for a stale or foreign handle.
HWND__* LiveWindow(HWND window);
// The window that page events go to, or null when there is none.
HWND PageWindow();
// Starts listening to the page's keys, visibility, full screen and unload.
void EnsurePageEvents();
// Set while the program holds the browser's full screen (ChangeDisplaySettingsA).
void SetProgramFullScreen(bool on);
bool ProgramFullScreen();
// Runs the player fibers whose sleep is over; main fiber only.
void RunDueThreads();
// Off while the page hands the program a file (user_files.cpp): the program
// is then asleep in one of its waits, or has not started, and a second wait
// cannot nest in the first, so a message box shows as a notice and returns
// at once with the answer Escape gives (message_box.cpp).
void SetMessageBoxesWait(bool wait);

// The page side, in web_page.js. Strings are UTF-8 in the wasm heap.
extern "C" {
int web_message_box(const char* text, const char* caption, int type);  // yields
int web_message_notice(const char* text, const char* caption, int type);
int web_screen_width(void);
int web_screen_height(void);
int web_request_fullscreen(void);  // yields until the browser has answered
void web_exit_fullscreen(void);
int web_is_fullscreen(void);
void web_set_cursor_visible(int visible);
void web_create_canvas(int width, int height, const char* title);
void web_show_canvas(int visible);
void web_remove_canvas(void);
int web_create_gl_context(int depth_bits);
int web_make_gl_current(int context);
void web_delete_gl_context(int context);
void web_wait_for_frame(void);  // yields until the page may draw again
int web_audio_open(int rate, int channels);
void web_audio_post(const int16_t* sound, int frames);  // copies
void web_audio_reset(void);
double web_audio_heard_frames(void);
void web_audio_close(void);
}
