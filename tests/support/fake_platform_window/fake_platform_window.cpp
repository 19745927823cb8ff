// The recording fake of the window services, over OSMesa for the GL context.
// Main thread of the test.
#include "tests/support/fake_platform_window/fake_platform_window.h"

#include <GL/osmesa.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Implements the window, message and WGL calls on small fixed tables and logs most of them in
// fake_window.calls. A handle is the address of a table slot; the index functions turn it back
// into a slot number and reject handles whose slot is free. Tests steer the results through
// fake_window: names in failing make calls fail, answers feed message boxes, and script feeds
// PeekMessageA. DispatchMessageA passes a message to the procedure registered with the window's
// class. The live counts must change together with the slots, because tests use them to find
// leaks.
FakeWindowPlatform fake_window;

namespace {

// Slots per table; creating a ninth class, window or context at once fails like any other refused
// creation.
constexpr int MAX_FAKE_OBJECTS = 8;

struct FakeClass {
  bool in_use;
  std::string name;
  // UnregisterClassA must be given the same instance as well as the same name.
  HINSTANCE instance;
  WNDPROC procedure;
};

struct FakeWindowRecord {
  bool in_use;
  int class_index;
  int width, height;
  // True between GetDC and ReleaseDC. A window has a single device context here, so a flag is
  // enough.
  bool dc_out;
  int pixel_format;
};

struct FakeContextRecord {
  bool in_use;
  OSMesaContext context;
};

FakeClass classes[MAX_FAKE_OBJECTS];
FakeWindowRecord windows[MAX_FAKE_OBJECTS];
// Only the addresses matter: token i is the device context of windows[i], and the values are not
// read.
int device_context_tokens[MAX_FAKE_OBJECTS];
FakeContextRecord contexts[MAX_FAKE_OBJECTS];
// OSMesa draws into this memory, so it has to outlive the time a context is current.
std::vector<unsigned char> colour_buffer;
// The window created last. DestroyWindow does not clear it, so read it through CurrentFakeWindow,
// which checks the slot.
HWND current_window = nullptr;

// Needs the exact name, unlike FindFakeCall, which takes a prefix.
bool Fails(const char* name) { return fake_window.failing.count(name) != 0; }

int WindowIndex(HWND window) {
  for (int i = 0; i < MAX_FAKE_OBJECTS; ++i) {
    // Comparing addresses, rather than casting the handle back, gives -1 for null or foreign
    // handles without touching what they point to.
    if (reinterpret_cast<HWND>(&windows[i]) == window && windows[i].in_use) return i;
  }
  return -1;
}

int DcIndex(HDC device_context) {
  for (int i = 0; i < MAX_FAKE_OBJECTS; ++i) {
    // Valid as long as the window exists, even after ReleaseDC; a caller that cares whether it is
    // out checks dc_out itself.
    if (reinterpret_cast<HDC>(&device_context_tokens[i]) == device_context && windows[i].in_use) {
      return i;
    }
  }
  return -1;
}

int ContextIndex(HGLRC context) {
  for (int i = 0; i < MAX_FAKE_OBJECTS; ++i) {
    if (reinterpret_cast<HGLRC>(&contexts[i]) == context && contexts[i].in_use) return i;
  }
  return -1;
}

// Declared apart from its definition because GCC does not take the attribute on a definition; it
// has the compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer text is cut to 511 characters and still terminated.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  return text;
}

LRESULT Deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  int index = WindowIndex(window);
  // A message for no window, or for one already destroyed, is dropped with result 0.
  if (index < 0) return 0;
  return classes[windows[index].class_index].procedure(window, message, wparam, lparam);
}

}  // namespace

void ResetFakeWindowPlatform() {
  // No context may be current while the loop below destroys them.
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  for (FakeContextRecord& record : contexts) {
    if (record.in_use) OSMesaDestroyContext(record.context);
    record = FakeContextRecord{};
  }
  for (FakeClass& record : classes) record = FakeClass{};
  for (FakeWindowRecord& record : windows) record = FakeWindowRecord{};
  current_window = nullptr;
  // Drops the calls, script, answers and failures, and sets the live counts back in step with the
  // emptied tables.
  fake_window = FakeWindowPlatform{};
}

void RecordFakeCall(const std::string& call) { fake_window.calls.push_back(call); }

int FindFakeCall(const std::string& prefix) {
  for (size_t i = 0; i < fake_window.calls.size(); ++i) {
    // rfind from position 0 tests the start of the string only. The first match wins, so
    // "wglMakeCurrent" also finds "wglMakeCurrent(NULL)".
    if (fake_window.calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

HWND CurrentFakeWindow() { return WindowIndex(current_window) >= 0 ? current_window : nullptr; }

void ScriptMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  fake_window.script.push_back(FakeScriptEntry{false, message, wparam, lparam});
}

void ScriptIdle(int passes) {
  // Each entry makes one PeekMessageA call return FALSE, so ScriptIdle(3) gives a message loop
  // three passes without a message.
  for (int i = 0; i < passes; ++i) fake_window.script.push_back(FakeScriptEntry{true, 0, 0, 0});
}

// Messages.

BOOL PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT) {
  *msg = MSG{};
  // A posted quit overtakes what is left of the script and is delivered once, as the flag is
  // cleared.
  if (fake_window.quit_posted) {
    fake_window.quit_posted = false;
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(fake_window.quit_exit_code);
    return TRUE;
  }
  // An empty script answers with WM_QUIT on every call, so a message loop that ends on WM_QUIT
  // cannot hang a test; the exit code marks this case.
  if (fake_window.script.empty()) {
    msg->message = WM_QUIT;
    msg->wParam = SCRIPT_EXHAUSTED_EXIT_CODE;
    return TRUE;
  }
  FakeScriptEntry entry = fake_window.script.front();
  // Removed before the hook runs, so the hook may itself add to the script.
  fake_window.script.pop_front();
  if (entry.idle) {
    // Counted first, so the hook sees 1 on the first idle pass.
    ++fake_window.idle_passes;
    if (fake_window.idle_hook) fake_window.idle_hook(fake_window.idle_passes);
    return FALSE;
  }
  // The window is looked up at delivery, not when the message was scripted, so a scripted message
  // reaches a window created later.
  msg->hwnd = entry.message == WM_QUIT ? nullptr : CurrentFakeWindow();
  msg->message = entry.message;
  msg->wParam = entry.wparam;
  msg->lParam = entry.lparam;
  return TRUE;
}

// Makes no character messages from key messages; a test that needs them has to script them.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  return Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  RecordFakeCall(Format("PostQuitMessage(%d)", exit_code));
  // Only sets a flag; the loop sees WM_QUIT at its next PeekMessageA.
  fake_window.quit_posted = true;
  fake_window.quit_exit_code = exit_code;
}

LRESULT DefWindowProcA(HWND, UINT message, WPARAM wparam, LPARAM) {
  RecordFakeCall(Format("DefWindowProcA(0x%x,0x%lx)", message, static_cast<unsigned long>(wparam)));
  fake_window.default_messages.push_back(message);
  return 0;
}

// Dialogs.

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  RecordFakeCall(Format("MessageBoxA(%s)", text));
  fake_window.message_boxes.push_back(FakeMessageBox{text, caption, type});
  // Answers are used in order by whichever box comes next, whatever its buttons.
  if (!fake_window.answers.empty()) {
    int answer = fake_window.answers.front();
    fake_window.answers.pop_front();
    return answer;
  }
  // The low four bits hold the button set. MB_ICONEXCLAMATION | MB_YESNO is 0x34, which leaves 4,
  // MB_YESNO, and so answers No.
  return (type & 0x0F) == MB_YESNO ? IDNO : IDOK;
}

// Screen and display mode.

int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return fake_window.screen_width;
  if (index == SM_CYSCREEN) return fake_window.screen_height;
  return 0;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
  // Restoring the mode always succeeds and is not added to display_modes; display_change_result
  // applies only to setting one.
  if (mode == nullptr) {
    RecordFakeCall("ChangeDisplaySettingsA(NULL)");
    return DISP_CHANGE_SUCCESSFUL;
  }
  RecordFakeCall(Format("ChangeDisplaySettingsA(%ux%ux%u,%u)", mode->dmPelsWidth,
                        mode->dmPelsHeight, mode->dmBitsPerPel, flags));
  fake_window.display_modes.push_back(*mode);
  return fake_window.display_change_result;
}

int ShowCursor(BOOL show) {
  RecordFakeCall(Format("ShowCursor(%d)", show));
  fake_window.cursor_count += show ? 1 : -1;
  return fake_window.cursor_count;
}

// Window classes and windows.

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
  static int arrow = 0;
  return reinterpret_cast<HCURSOR>(&arrow);
}

ATOM RegisterClassA(const WNDCLASSA* window_class) {
  RecordFakeCall(Format("RegisterClassA(%s,0x%x)", window_class->lpszClassName,
                        window_class->style));
  if (Fails("RegisterClassA")) return 0;
  for (int i = 0; i < MAX_FAKE_OBJECTS; ++i) {
    // A name still registered is refused, so a class left behind makes the next registration fail.
    if (classes[i].in_use && classes[i].name == window_class->lpszClassName) return 0;
  }
  for (int i = 0; i < MAX_FAKE_OBJECTS; ++i) {
    if (classes[i].in_use) continue;
    classes[i] = FakeClass{true, window_class->lpszClassName, window_class->hInstance,
                           window_class->lpfnWndProc};
    ++fake_window.live_classes;
    // Never 0, even for slot 0, because 0 tells the caller that registration failed.
    return static_cast<ATOM>(0xC000 + i);
  }
  return 0;
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance) {
  RecordFakeCall(Format("UnregisterClassA(%s)", class_name));
  if (Fails("UnregisterClassA")) return FALSE;
  for (FakeClass& record : classes) {
    if (record.in_use && record.name == class_name && record.instance == instance) {
      record = FakeClass{};
      --fake_window.live_classes;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD ex_style) {
  // Stored before the frame is added, so tests see the rectangle the shell passed in.
  fake_window.adjusted_rects.push_back(FakeAdjustRect{*rect, style, ex_style});
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
  // border alone adds no frame.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    rect->left -= FAKE_FRAME_SIDE;
    rect->right += FAKE_FRAME_SIDE;
    rect->top -= FAKE_FRAME_TOP;
    rect->bottom += FAKE_FRAME_SIDE;
  }
  return TRUE;
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND, HMENU, HINSTANCE, LPVOID) {
  RecordFakeCall(Format("CreateWindowExA(%s)", class_name));
  // Recorded before the failure check, so a refused creation still shows its arguments.
  fake_window.created_windows.push_back(
      FakeCreateWindow{ex_style, class_name, window_name, style, x, y, width, height});
  if (Fails("CreateWindowExA")) return nullptr;
  int class_index = -1;
  for (int i = 0; i < MAX_FAKE_OBJECTS; ++i) {
    if (classes[i].in_use && classes[i].name == class_name) class_index = i;
  }
  if (class_index < 0) return nullptr;
  for (int i = 0; i < MAX_FAKE_OBJECTS; ++i) {
    if (windows[i].in_use) continue;
    windows[i] = FakeWindowRecord{true, class_index, width, height, false, 0};
    ++fake_window.live_windows;
    current_window = reinterpret_cast<HWND>(&windows[i]);
    return current_window;
  }
  return nullptr;
}

BOOL DestroyWindow(HWND window) {
  RecordFakeCall("DestroyWindow");
  if (Fails("DestroyWindow")) return FALSE;
  int index = WindowIndex(window);
  if (index < 0) return FALSE;
  // A device context still out goes with its window; otherwise the count would stay at 1 after a
  // failed ReleaseDC.
  if (windows[index].dc_out) --fake_window.live_device_contexts;
  windows[index] = FakeWindowRecord{};
  --fake_window.live_windows;
  return TRUE;
}

BOOL ShowWindow(HWND, int show_command) {
  RecordFakeCall(Format("ShowWindow(%d)", show_command));
  return FALSE;
}

BOOL SetForegroundWindow(HWND) {
  RecordFakeCall("SetForegroundWindow");
  return TRUE;
}

HWND SetFocus(HWND) {
  RecordFakeCall("SetFocus");
  return nullptr;
}

// Drawing surface and GL context.

HDC GetDC(HWND window) {
  RecordFakeCall("GetDC");
  int index = WindowIndex(window);
  if (Fails("GetDC") || index < 0) return nullptr;
  // A second GetDC without a release returns the same handle and is not counted again.
  if (!windows[index].dc_out) ++fake_window.live_device_contexts;
  windows[index].dc_out = true;
  return reinterpret_cast<HDC>(&device_context_tokens[index]);
}

int ReleaseDC(HWND window, HDC device_context) {
  RecordFakeCall("ReleaseDC");
  if (Fails("ReleaseDC")) return 0;
  int index = DcIndex(device_context);
  // The device context must belong to this window and still be out, so a second release fails and
  // leaves the count alone.
  if (index < 0 || WindowIndex(window) != index || !windows[index].dc_out) return 0;
  windows[index].dc_out = false;
  --fake_window.live_device_contexts;
  return 1;
}

int ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR* descriptor) {
  RecordFakeCall("ChoosePixelFormat");
  fake_window.chosen_descriptors.push_back(*descriptor);
  return Fails("ChoosePixelFormat") ? 0 : 1;
}

BOOL SetPixelFormat(HDC device_context, int format, const PIXELFORMATDESCRIPTOR*) {
  RecordFakeCall(Format("SetPixelFormat(%d)", format));
  int index = DcIndex(device_context);
  if (Fails("SetPixelFormat") || index < 0) return FALSE;
  windows[index].pixel_format = format;
  return TRUE;
}

HGLRC wglCreateContext(HDC device_context) {
  RecordFakeCall("wglCreateContext");
  if (Fails("wglCreateContext") || DcIndex(device_context) < 0) return nullptr;
  for (FakeContextRecord& record : contexts) {
    if (record.in_use) continue;
    // RGBA with 16 depth bits and no stencil or accumulation buffer, sharing nothing with other
    // contexts.
    record.context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (record.context == nullptr) return nullptr;
    // Set only after OSMesa has given a context, so a failed creation leaves the slot free and
    // uncounted.
    record.in_use = true;
    ++fake_window.live_contexts;
    return reinterpret_cast<HGLRC>(&record);
  }
  return nullptr;
}

BOOL wglMakeCurrent(HDC device_context, HGLRC render_context) {
  // "wglMakeCurrent" fails making a context current, "wglMakeCurrent(NULL)"
  // fails the release.
  const char* name = render_context == nullptr ? "wglMakeCurrent(NULL)" : "wglMakeCurrent";
  RecordFakeCall(name);
  if (Fails(name)) return FALSE;
  if (render_context == nullptr) return OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0) ? TRUE : FALSE;
  int window = DcIndex(device_context);
  int context = ContextIndex(render_context);
  if (window < 0 || context < 0) return FALSE;
  // A small colour buffer is enough for reading GL state back.
  colour_buffer.assign(64 * 64 * 4, 0);
  // The buffer is 64 by 64 pixels of four bytes, 16384 in all; the sizes passed here must match it
  // or OSMesa would write past its end.
  return OSMesaMakeCurrent(contexts[context].context, colour_buffer.data(), GL_UNSIGNED_BYTE, 64,
                           64)
             ? TRUE
             : FALSE;
}

BOOL wglDeleteContext(HGLRC render_context) {
  RecordFakeCall("wglDeleteContext");
  if (Fails("wglDeleteContext")) return FALSE;
  int index = ContextIndex(render_context);
  if (index < 0) return FALSE;
  // The context is still current when the release before it was skipped or made to fail, so it is
  // released here before being destroyed.
  if (OSMesaGetCurrentContext() == contexts[index].context) {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  }
  OSMesaDestroyContext(contexts[index].context);
  contexts[index] = FakeContextRecord{};
  --fake_window.live_contexts;
  return TRUE;
}

BOOL SwapBuffers(HDC device_context) {
  RecordFakeCall("SwapBuffers");
  // Counts every call, even one with a bad device context that returns FALSE.
  ++fake_window.swap_count;
  return DcIndex(device_context) >= 0 ? TRUE : FALSE;
}

// Mesa keeps some blocks of its own until the process ends; the leak checker
// of sanitizer builds is told to look only at ours.
extern "C" const char* __lsan_default_suppressions() {
  // One pattern per line; a leak is ignored when a frame of its allocation stack matches.
  return "leak:libOSMesa.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi.so\n";
}
