// Creation and teardown of the display window and its GL context, with the
// failure messages the user sees. Main thread only; depends on platform.h,
// the render set-up (layout metrics, projection, render state) and the frame
// timer that the render set-up creates.
#include "shell/display_window.h"

#include "shell/app_main.h"
#include "shell/app_state.h"
#include "shell/frame_timer.h"
#include "shell/resource_ids.h"
#include "visuals/render_frame.h"
#include "visuals/render_setup.h"

const char WINDOW_CLASS_NAME[] = "mandrel2718";

HINSTANCE instance_handle = nullptr;
HWND window_handle = nullptr;
HDC device_context = nullptr;
HGLRC render_context = nullptr;
bool display_window_failed = false;

// Set before AppMain runs: the sizes from the settings, every other byte
// field and the three masks zero.
PIXELFORMATDESCRIPTOR pixel_format_descriptor = {
    sizeof(PIXELFORMATDESCRIPTOR),
    1,
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
    PFD_TYPE_RGBA,
    DISPLAY_BITS_PER_PIXEL,
    0, 0, 0, 0, 0, 0,  // colour bits and shifts
    0, 0,  // alpha
    0, 0, 0, 0, 0,  // accumulation buffer
    DEPTH_BUFFER_BITS,
    0,  // stencil
    0,  // auxiliary buffers
    PFD_MAIN_PLANE,
    0,  // reserved
    0, 0, 0,  // layer, visible and damage masks
};

namespace {

constexpr UINT ERROR_STYLE = MB_ICONEXCLAMATION;
constexpr float FPS_MIN_START = 32768.0f;
// The display-mode record is passed in its 148-byte layout, the one without
// the panning fields; newer Windows headers declare a longer DEVMODEA, of
// which the system then reads only the first dmSize bytes.
constexpr WORD DISPLAY_MODE_RECORD_SIZE = 148;
static_assert(sizeof(DEVMODEA) >= DISPLAY_MODE_RECORD_SIZE);

void ShowCreationError(const char* text, UINT type = ERROR_STYLE) {
  display_window_failed = true;
  MessageBoxA(nullptr, text, "ERROR", type);
}

void ShowTeardownError(const char* text) {
  MessageBoxA(nullptr, text, "SHUTDOWN ERROR", MB_ICONINFORMATION);
}

// From the window on, a failure tears down first and tells the user after,
// on the restored desktop.
int FailAfterTeardown(const char* text) {
  DestroyDisplayWindow();
  ShowCreationError(text);
  return 0;
}

bool RegisterWindowClass() {
  WNDCLASSA window_class = {};
  window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = AppWindowProc;
  window_class.hInstance = instance_handle;
  window_class.hIcon = LoadIconA(instance_handle, MAKEINTRESOURCEA(RES_WINDOW_ICON));
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = WINDOW_CLASS_NAME;
  return RegisterClassA(&window_class) != 0;
}

// False when the user gives up on a refused full-screen mode; true when the
// mode is in force or the user settles for a window (is_fullscreen cleared).
bool EnterFullScreenMode() {
  DEVMODEA mode = {};
  mode.dmSize = DISPLAY_MODE_RECORD_SIZE;
  mode.dmPelsWidth = static_cast<DWORD>(display_width);
  mode.dmPelsHeight = static_cast<DWORD>(display_height);
  mode.dmBitsPerPel = DISPLAY_BITS_PER_PIXEL;
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) return true;
  if (MessageBoxA(nullptr, "your video card sucks.\nuse windowed mode instead?", "ERROR",
                  MB_ICONEXCLAMATION | MB_YESNO) == IDYES) {
    is_fullscreen = 0;
    return true;
  }
  ShowCreationError("the cake is a lie", MB_ICONHAND);
  return false;
}

}  // namespace

int CreateDisplayWindow(const char* title) {
  int screen_width = GetSystemMetrics(SM_CXSCREEN);
  int screen_height = GetSystemMetrics(SM_CYSCREEN);
  if (is_fullscreen != 0) {
    display_width = screen_width;
    display_height = screen_height;
  } else {
    display_width = DEFAULT_WINDOW_WIDTH;
    display_height = DEFAULT_WINDOW_HEIGHT;
  }
  fps_min = FPS_MIN_START;
  fps_max = 0.0f;
  ComputeLayoutMetrics();

  // A window's frame rectangle starts 2 pixels in; full screen has none.
  LONG origin = is_fullscreen != 0 ? 0 : 2;
  RECT frame = {origin, origin, display_width, display_height};

  pixel_format_descriptor.cColorBits = DISPLAY_BITS_PER_PIXEL;
  instance_handle = GetModuleHandleA(nullptr);
  if (!RegisterWindowClass()) {
    ShowCreationError("windows FAIL");
    return 0;
  }
  if (is_fullscreen != 0 && !EnterFullScreenMode()) return 0;

  DWORD ex_style;
  DWORD style;
  if (is_fullscreen != 0) {
    ex_style = WS_EX_APPWINDOW;
    style = WS_POPUP;
    ShowCursor(FALSE);
  } else {
    ex_style = WS_EX_APPWINDOW | WS_EX_CLIENTEDGE;
    style = WS_OVERLAPPEDWINDOW;
  }
  // Sized for the style asked, created without the sizing frame and the
  // minimise and maximise boxes.
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  DWORD created_style = (style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) &
                        ~static_cast<DWORD>(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  window_handle = CreateWindowExA(ex_style, WINDOW_CLASS_NAME, title, created_style,
                                  (screen_width - display_width) / 2,
                                  (screen_height - display_height) / 2,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, instance_handle, nullptr);
  if (window_handle == nullptr) return FailAfterTeardown("Window creation FAIL");

  device_context = GetDC(window_handle);
  if (device_context == nullptr) return FailAfterTeardown("Can't Create A GL Device Context.");
  int pixel_format = ChoosePixelFormat(device_context, &pixel_format_descriptor);
  if (pixel_format == 0) return FailAfterTeardown("Can't Find A Suitable PixelFormat.");
  if (!SetPixelFormat(device_context, pixel_format, &pixel_format_descriptor)) {
    return FailAfterTeardown("Can't Set The PixelFormat.");
  }
  render_context = wglCreateContext(device_context);
  if (render_context == nullptr) return FailAfterTeardown("Can't Create A GL Rendering Context.");
  if (!wglMakeCurrent(device_context, render_context)) {
    return FailAfterTeardown("Can't Activate The GL Rendering Context.");
  }

  ShowWindow(window_handle, SW_SHOW);
  SetForegroundWindow(window_handle);
  SetFocus(window_handle);
  SetPerspective(display_width, display_height);
  if (InitRenderState() == 0) return FailAfterTeardown("init FAIL");
  return 1;
}

void DestroyDisplayWindow() {
  if (is_fullscreen != 0) {
    ChangeDisplaySettingsA(nullptr, 0);
    ShowCursor(TRUE);
  }
  if (render_context != nullptr) {
    if (!wglMakeCurrent(nullptr, nullptr)) ShowTeardownError("Release Of DC And RC Failed.");
    if (!wglDeleteContext(render_context)) ShowTeardownError("Release Rendering Context Failed.");
    render_context = nullptr;
  }
  if (device_context != nullptr) {
    if (ReleaseDC(window_handle, device_context) == 0) {
      ShowTeardownError("Release Device Context Failed.");
    }
    device_context = nullptr;
  }
  if (window_handle != nullptr) {
    if (!DestroyWindow(window_handle)) ShowTeardownError("Could Not Release hWnd.");
    window_handle = nullptr;
  }
  if (!UnregisterClassA(WINDOW_CLASS_NAME, instance_handle)) {
    ShowTeardownError("Could Not Unregister Class.");
    instance_handle = nullptr;
  }
  if (frame_timer != nullptr) {
    delete frame_timer;
    frame_timer = nullptr;
  }
}
