// The recording window class and the window fixture of window_fixture.h.
// Test thread only; depends on the SDL window services.
#include "tests/platform_sdl/window_fixture.h"

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

MessageRecord received = {};
MessageRecord received_by_other = {};

namespace {

void Record(MessageRecord& record, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (record.count < RECEIVED_CAPACITY) {
    record.entries[record.count++] = ReceivedMessage{window, message, wparam, lparam};
  }
}

int PinLibrary(struct dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

// SDL unloads the GL driver when video stops at exit, and the blocks that
// Mesa keeps for the whole process would then show in sanitizer builds as
// leaks of unknown code. One GL context made here loads the driver and its
// libraries, which then stay loaded to the end.
void PinGlLibraries() {
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  dl_iterate_phdr(PinLibrary, nullptr);
  if (context != nullptr) SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
}

// No display is needed: the tests run on SDL's offscreen video driver unless
// the environment names another one (the X server run does).
class HeadlessVideo : public testing::Environment {
 public:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (EnsureVideo()) PinGlLibraries();
  }
};

testing::Environment* const headless_video =
    testing::AddGlobalTestEnvironment(new HeadlessVideo);

}  // namespace

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Record(received, window, message, wparam, lparam);
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK OtherWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Record(received_by_other, window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

void WindowTest::SetUp() {
  instance = GetModuleHandleA(nullptr);
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = RecordingWindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = TEST_CLASS;
  ASSERT_NE(RegisterClassA(&window_class), 0);
  DrainQueue();
  received = MessageRecord{};
  received_by_other = MessageRecord{};
}

void WindowTest::TearDown() {
  for (int i = 0; i < window_count; ++i) DestroyWindow(windows[i]);
  EXPECT_TRUE(UnregisterClassA(TEST_CLASS, instance));
  DrainQueue();
}

HWND WindowTest::MakeWindow(DWORD style, DWORD ex_style, int width, int height,
                            LPCSTR class_name) {
  HWND window = CreateWindowExA(ex_style, class_name, "platform test window", style, 10, 20,
                                width, height, nullptr, nullptr, instance, nullptr);
  EXPECT_NE(window, nullptr) << SDL_GetError();
  if (window != nullptr && window_count < 4) windows[window_count++] = window;
  return window;
}

void WindowTest::DrainQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

SDL_Window* WindowTest::SdlWindowOf(HWND window) {
  HWND__* record = LiveWindow(window);
  return record != nullptr ? record->sdl_window : nullptr;
}

// SDL's X11 driver starts D-Bus, which keeps a block of its own to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
