// The capture's message queue: the key presses of the schedule (WM_KEYDOWN
// before the frame of their time, WM_KEYUP before the next one), WM_CLOSE once
// the last frame is in, WM_QUIT after PostQuitMessage. Main thread only;
// depends on the capture run and its windows.
#include "tools/capture/capture_run.h"
#include "tools/capture/capture_windows.h"

namespace {

constexpr int QUEUE_SIZE = 64;

MSG queue[QUEUE_SIZE] = {};
int queue_start = 0;
int queue_count = 0;
bool quit_posted = false;
int quit_exit_code = 0;

void Post(HWND window, UINT message, WPARAM wparam) {
  if (queue_count == QUEUE_SIZE) return;  // a full queue drops, as Win32's does
  MSG& msg = queue[(queue_start + queue_count) % QUEUE_SIZE];
  msg = MSG{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wparam;
  msg.time = static_cast<DWORD>(capture_run.frames_presented * 1000 / capture_run.fps);
  ++queue_count;
}

// Queues what the schedule holds for the frame about to be drawn: releases
// of earlier presses first, then the new presses.
void PostScheduledKeys() {
  const int64_t frame = capture_run.frames_presented;
  HWND window = CurrentCaptureWindow();
  std::vector<KeyEvent>& releases = capture_run.releases;
  for (size_t i = 0; i < releases.size();) {
    if (releases[i].frame <= frame) {
      Post(window, WM_KEYUP, static_cast<WPARAM>(releases[i].virtual_key));
      releases.erase(releases.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  while (capture_run.next_key < capture_run.keys.size() &&
         capture_run.keys[capture_run.next_key].frame <= frame) {
    const KeyEvent& key = capture_run.keys[capture_run.next_key++];
    Post(window, WM_KEYDOWN, static_cast<WPARAM>(key.virtual_key));
    releases.push_back(KeyEvent{frame + 1, key.virtual_key});
    if (key.virtual_key == VK_ESCAPE) capture_run.ended_by_escape = true;
  }
  if (capture_run.end_requested && !capture_run.close_sent && window != nullptr) {
    Post(window, WM_CLOSE, 0);
    capture_run.close_sent = true;
  }
}

}  // namespace

BOOL PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT remove) {
  PostScheduledKeys();
  if (queue_count > 0) {
    *msg = queue[queue_start];
    if ((remove & PM_REMOVE) != 0) {
      queue_start = (queue_start + 1) % QUEUE_SIZE;
      --queue_count;
    }
    return TRUE;
  }
  if (quit_posted) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(quit_exit_code);
    if ((remove & PM_REMOVE) != 0) quit_posted = false;
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  HWND__* window = LiveCaptureWindow(msg->hwnd);
  if (window == nullptr) return 0;
  return window->window_class->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  quit_posted = true;
  quit_exit_code = exit_code;
}

// Nothing here needs the system's default handling; a close that reaches it
// ends the program as Win32's default would by destroying the window.
LRESULT DefWindowProcA(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) PostQuitMessage(0);
  return 0;
}
