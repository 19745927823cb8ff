// The table of window classes that the SDL and browser backends share:
// RegisterClassA, UnregisterClassA and LoadCursorA over it. Main thread only.
// Each backend provides ClassHasWindows, from its own window records.
#pragma once

#include "shell/platform/platform.h"

constexpr int MAX_WINDOW_CLASSES = 8;
constexpr int CLASS_NAME_CAPACITY = 64;

struct WindowClassRecord {
  bool in_use;
  char name[CLASS_NAME_CAPACITY];
  WNDCLASSA description;  // lpszClassName points at `name`
};

// The registered class of that name (without case, as on Windows), or null.
WindowClassRecord* FindWindowClass(LPCSTR name);

// From the backend: whether a live window belongs to the class.
bool ClassHasWindows(const WindowClassRecord* window_class);
