// Whether a window manager runs on the desktop that SDL's video drives: the
// window services then leave the frame, and full screen, to it. On X11 a
// window manager that follows the EWMH names its check window on the root
// window, and the check window names itself. Main thread only; depends on
// SDL2 and, where the build has it, Xlib.
#include <string.h>

#include "shell/platform/sdl/sdl_video.h"

#ifdef SNOWFIELD_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

#ifdef SNOWFIELD_X11
bool x11_request_failed = false;

int NoteX11Error(Display*, XErrorEvent*) {
  x11_request_failed = true;
  return 0;
}

// The window that `property` of `window` names, or None.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &bytes_after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return named;
}

bool X11WindowManagerRuns() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // A check window left behind by a window manager that has gone is an
  // error to ask about, which must not end the program.
  x11_request_failed = false;
  XErrorHandler previous = XSetErrorHandler(NoteX11Error);
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Window named = WindowProperty(display, DefaultRootWindow(display), check);
  bool runs = named != None && WindowProperty(display, named, check) == named;
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return runs && !x11_request_failed;
}
#endif

}  // namespace

bool WindowManagerRuns() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  if (strcmp(driver, "x11") == 0) {
#ifdef SNOWFIELD_X11
    return X11WindowManagerRuns();
#else
    return true;  // a desktop's X server almost always has one
#endif
  }
  // A Wayland compositor is the window manager; SDL's offscreen, dummy and
  // console drivers have none.
  return strcmp(driver, "wayland") == 0;
}
