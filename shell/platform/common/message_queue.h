// The message queue that the SDL and browser backends share: PeekMessageA,
// TranslateMessage, DispatchMessageA, PostQuitMessage and DefWindowProcA over
// one fixed queue, which each backend fills from its own events. Main thread
// only. The backend provides the hooks at the end: its event pump, its clock
// and its windows.
#pragma once

#include "shell/platform/platform.h"

// Bits of a key message's lParam, as Windows sets them.
constexpr LPARAM KEY_ALT_HELD = 1L << 29;
constexpr LPARAM KEY_WAS_DOWN = 1L << 30;
constexpr LPARAM KEY_RELEASED = 1L << 31;

// Queues a message for the window, as PostMessage would; a null window or a
// full queue drops it.
void PostWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Queues the message Windows makes of a key going down or up: WM_SYSKEY*
// while Alt is held and for F10 and Alt, WM_KEY* otherwise.
void PostKeyMessage(HWND window, int virtual_key, bool down, bool repeat, bool alt,
                    int scan_code);
// Whether the next message would be dropped: a pump leaves the rest waiting.
bool MessageQueueFull();
// Drops the queued messages of a window that is going away.
void ForgetWindowMessages(HWND window);
// Calls the window's procedure now, as SendMessage would; 0 for a stale handle.
LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// From the backend: queues what has happened since the last call; PeekMessageA
// calls it before it looks at the queue.
void PumpWindowEvents();
// From the backend: the time stamp of a message, in ms.
DWORD MessageTimeMs();
// From the backend: the procedure of a live window, or null for a stale or
// foreign handle.
WNDPROC LiveWindowProc(HWND window);
// From the backend: what the window's SC_MINIMIZE does.
void MinimiseWindow(HWND window);
