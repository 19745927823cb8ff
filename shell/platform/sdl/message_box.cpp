// MessageBoxA as a blocking SDL message box with the asked buttons and the
// asked icon's kind: Return takes the first button (OK or Yes), Escape the
// last (Cancel, No, or OK when it is the only one). A box that cannot be shown
// (no display, no fonts) or is closed without a choice gives the Escape
// answer, so a Yes/No question is answered No; a box that cannot be shown
// says why on stderr (SDL's own words), then its text. Main thread.
#include <stdio.h>

#include "shell/platform/sdl/sdl_video.h"

namespace {

constexpr UINT BUTTON_MASK = 0x0F;
constexpr UINT ICON_MASK = 0xF0;
constexpr int MAX_BUTTONS = 3;

int ButtonsFor(UINT type, SDL_MessageBoxButtonData* buttons) {
  int count = 0;
  auto add = [&](int id, const char* label) {
    buttons[count] = SDL_MessageBoxButtonData{0, id, label};
    ++count;
  };
  switch (type & BUTTON_MASK) {
    case MB_OKCANCEL:
      add(IDOK, "OK");
      add(IDCANCEL, "Cancel");
      break;
    case MB_YESNOCANCEL:
      add(IDYES, "Yes");
      add(IDNO, "No");
      add(IDCANCEL, "Cancel");
      break;
    case MB_YESNO:
      add(IDYES, "Yes");
      add(IDNO, "No");
      break;
    default:
      add(IDOK, "OK");
      break;
  }
  buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  buttons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  return count;
}

Uint32 IconFlags(UINT type) {
  switch (type & ICON_MASK) {
    case MB_ICONHAND:
      return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
      return SDL_MESSAGEBOX_WARNING;
    default:  // question, information, none
      return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  SDL_MessageBoxButtonData buttons[MAX_BUTTONS];
  int button_count = ButtonsFor(type, buttons);
  int unanswered = buttons[button_count - 1].buttonid;
  HWND__* owner_window = LiveWindow(owner);
  SDL_MessageBoxData box = {};
  box.flags = IconFlags(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = owner_window != nullptr ? owner_window->sdl_window : nullptr;
  box.title = caption != nullptr ? caption : "Error";
  box.message = text != nullptr ? text : "";
  box.numbuttons = button_count;
  box.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    fprintf(stderr, "the message box cannot be shown: %s\n%s: %s\n", SDL_GetError(), box.title,
            box.message);
    return unanswered;
  }
  return pressed < 0 ? unanswered : pressed;
}
