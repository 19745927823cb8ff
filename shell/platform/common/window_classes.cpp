// RegisterClassA, UnregisterClassA and LoadCursorA over a fixed table of
// window classes. Main thread only; needs nothing of SDL or the page.
#include "shell/platform/common/window_classes.h"

#include <string.h>
#include <strings.h>

namespace {

WindowClassRecord window_classes[MAX_WINDOW_CLASSES] = {};

// The one cursor the backends know, the default arrow; the handle only has
// to be non-null and stable (icon records belong to the resource services).
int arrow_cursor = 0;

}  // namespace

WindowClassRecord* FindWindowClass(LPCSTR name) {
  if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
  for (WindowClassRecord& record : window_classes) {
    if (record.in_use && strcasecmp(record.name, name) == 0) return &record;
  }
  return nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* window_class) {
  if (window_class == nullptr || window_class->lpfnWndProc == nullptr) return 0;
  LPCSTR name = window_class->lpszClassName;
  if (name == nullptr || IS_INTRESOURCE(name) || strlen(name) >= CLASS_NAME_CAPACITY) return 0;
  if (FindWindowClass(name) != nullptr) return 0;  // already registered
  for (int i = 0; i < MAX_WINDOW_CLASSES; ++i) {
    WindowClassRecord& record = window_classes[i];
    if (record.in_use) continue;
    record.in_use = true;
    strcpy(record.name, name);
    record.description = *window_class;
    record.description.lpszClassName = record.name;
    record.description.lpszMenuName = nullptr;  // menus are not drawn here
    return static_cast<ATOM>(0xC000 + i);
  }
  return 0;
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance) {
  WindowClassRecord* record = FindWindowClass(class_name);
  if (record == nullptr || record->description.hInstance != instance) return FALSE;
  // As on Windows, a class with a window still open stays registered.
  if (ClassHasWindows(record)) return FALSE;
  *record = WindowClassRecord{};
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr || name != IDC_ARROW) return nullptr;
  return reinterpret_cast<HCURSOR>(&arrow_cursor);
}
