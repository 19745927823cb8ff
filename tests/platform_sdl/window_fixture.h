// A window class whose procedure records what reaches it, and windows made
// from it over SDL's offscreen video driver, for the tests of the window,
// message and GL services. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include "shell/platform/platform.h"
#include "shell/platform/sdl/sdl_video.h"

struct ReceivedMessage {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

constexpr int RECEIVED_CAPACITY = 64;

struct MessageRecord {
  ReceivedMessage entries[RECEIVED_CAPACITY];
  int count;
};

// What the test class's procedure and a second one have received.
extern MessageRecord received;
extern MessageRecord received_by_other;

// Acts as the program's window procedure does on a close (posts WM_QUIT with
// exit code 0) and hands everything else to DefWindowProcA.
LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK OtherWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

constexpr const char* TEST_CLASS = "platform test";

class WindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A hidden window of the test class; its outer rectangle is its client
  // area when the style has no frame.
  HWND MakeWindow(DWORD style = WS_POPUP, DWORD ex_style = 0, int width = 320, int height = 200,
                  LPCSTR class_name = TEST_CLASS);
  // Takes every waiting message off the queue, WM_QUIT included, undispatched.
  static void DrainQueue();
  static SDL_Window* SdlWindowOf(HWND window);

  HINSTANCE instance = nullptr;
  HWND windows[4] = {};
  int window_count = 0;
};
