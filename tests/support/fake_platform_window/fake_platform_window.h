// A stand-in for the window, message, dialog, display-mode and GL-context
// services of platform.h: it records each call with its arguments, fails any
// call on request, answers message boxes from a script and delivers a script
// of messages and idle passes. wglCreateContext makes a real OSMesa context,
// so GL state can be read back. Main thread of the test.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shell/platform/platform.h"

struct FakeMessageBox {
  std::string text;
  std::string caption;
  UINT type;
};

struct FakeCreateWindow {
  DWORD ex_style;
  std::string class_name;
  std::string title;
  DWORD style;
  int x, y, width, height;
};

struct FakeAdjustRect {
  RECT rect;  // as passed in
  DWORD style;
  DWORD ex_style;
};

// One entry of the message script: a message for the current window, or an
// idle pass (PeekMessageA finds the queue empty once).
struct FakeScriptEntry {
  bool idle;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// What the script gives once it has run out: WM_QUIT with this exit code.
constexpr WPARAM SCRIPT_EXHAUSTED_EXIT_CODE = 0xBAD;

// The fake's adjustment of a captioned window's rectangle (popups get none).
constexpr int FAKE_FRAME_SIDE = 6;
constexpr int FAKE_FRAME_TOP = 25;

struct FakeWindowPlatform {
  int screen_width = 1920;
  int screen_height = 1080;
  LONG display_change_result = DISP_CHANGE_SUCCESSFUL;
  std::set<std::string> failing;  // names of calls that fail from now on
  std::deque<int> answers;  // message box answers; IDNO or IDOK once empty
  std::deque<FakeScriptEntry> script;
  // Called on every idle pass with its number from 1, before the pass runs.
  std::function<void(int)> idle_hook;
  int idle_passes = 0;

  std::vector<std::string> calls;  // every call in order, with its main arguments
  std::vector<FakeMessageBox> message_boxes;
  std::vector<FakeCreateWindow> created_windows;
  std::vector<FakeAdjustRect> adjusted_rects;
  std::vector<DEVMODEA> display_modes;  // modes passed to ChangeDisplaySettingsA
  std::vector<PIXELFORMATDESCRIPTOR> chosen_descriptors;
  std::vector<UINT> default_messages;  // messages that reached DefWindowProcA
  int cursor_count = 0;
  int swap_count = 0;
  int live_windows = 0;
  int live_classes = 0;
  int live_contexts = 0;
  int live_device_contexts = 0;
  bool quit_posted = false;
  int quit_exit_code = 0;
};

extern FakeWindowPlatform fake_window;

// Back to a fresh platform: nothing created, nothing recorded, no failures.
// Releases whatever a test left behind.
void ResetFakeWindowPlatform();
void RecordFakeCall(const std::string& call);
// The index of the first recorded call that starts with `prefix`, or -1.
int FindFakeCall(const std::string& prefix);
// The window made last and still alive, or null.
HWND CurrentFakeWindow();
void ScriptMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
void ScriptIdle(int passes = 1);
