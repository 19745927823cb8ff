// The message queue both backends post into and the program reads. Main
// thread only; what differs per backend comes through message_queue.h.
#include "shell/platform/common/message_queue.h"

namespace {

constexpr int QUEUE_CAPACITY = 256;

MSG queue[QUEUE_CAPACITY] = {};
int queued_count = 0;
bool quit_posted = false;
int quit_exit_code = 0;

bool Matches(const MSG& entry, HWND window, UINT filter_min, UINT filter_max) {
  if (window != nullptr && entry.hwnd != window) return false;
  if (filter_min == 0 && filter_max == 0) return true;
  return entry.message >= filter_min && entry.message <= filter_max;
}

void RemoveAt(int index) {
  for (int i = index + 1; i < queued_count; ++i) queue[i - 1] = queue[i];
  --queued_count;
}

}  // namespace

void PostWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window == nullptr || queued_count == QUEUE_CAPACITY) return;  // a full queue drops, as Windows does
  MSG& entry = queue[queued_count++];
  entry = MSG{};
  entry.hwnd = window;
  entry.message = message;
  entry.wParam = wparam;
  entry.lParam = lparam;
  entry.time = MessageTimeMs();
}

void PostKeyMessage(HWND window, int virtual_key, bool down, bool repeat, bool alt,
                    int scan_code) {
  bool system = alt || virtual_key == VK_F10 || virtual_key == VK_MENU;
  LPARAM lparam = 1 | (static_cast<LPARAM>(scan_code & 0xFF) << 16);
  if (alt) lparam |= KEY_ALT_HELD;
  if (down && repeat) lparam |= KEY_WAS_DOWN;
  if (!down) lparam |= KEY_WAS_DOWN | KEY_RELEASED;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  PostWindowMessage(window, message, static_cast<WPARAM>(virtual_key), lparam);
}

bool MessageQueueFull() { return queued_count == QUEUE_CAPACITY; }

void ForgetWindowMessages(HWND window) {
  for (int i = queued_count - 1; i >= 0; --i) {
    if (queue[i].hwnd == window) RemoveAt(i);
  }
}

LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC procedure = LiveWindowProc(window);
  return procedure != nullptr ? procedure(window, message, wparam, lparam) : 0;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  if (msg == nullptr) return FALSE;
  PumpWindowEvents();
  for (int i = 0; i < queued_count; ++i) {
    if (!Matches(queue[i], window, filter_min, filter_max)) continue;
    *msg = queue[i];
    if ((remove & PM_REMOVE) != 0) RemoveAt(i);
    return TRUE;
  }
  // WM_QUIT comes once nothing else is waiting.
  bool quit_wanted = (filter_min == 0 && filter_max == 0) ||
                     (WM_QUIT >= filter_min && WM_QUIT <= filter_max);
  if (quit_posted && quit_wanted) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(quit_exit_code);
    msg->time = MessageTimeMs();
    if ((remove & PM_REMOVE) != 0) quit_posted = false;
    return TRUE;
  }
  return FALSE;
}

// No character messages are made: nothing in the program reads WM_CHAR.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  return SendWindowMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  quit_posted = true;
  quit_exit_code = exit_code;
}

// Alt+F4 and SC_CLOSE become WM_CLOSE, and WM_CLOSE destroys, as on Windows.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      if (wparam == VK_F4 && (lparam & KEY_ALT_HELD) != 0) {
        SendWindowMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        SendWindowMessage(window, WM_CLOSE, 0, 0);
      } else if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        MinimiseWindow(window);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}
