// MessageBoxA as an in-page dialog with the caption, the text, the asked
// buttons and the icon's kind: Return takes the first button (OK or Yes),
// Escape the last (Cancel, No, or OK when it is the only one). The call
// yields to the browser until the user answers; the answer is the user
// gesture that lets the page start sound. While the page hands the program a
// file, a box (a refused file's message) is a notice that nothing waits for.
// Main thread; depends on web_page.js.
#include "shell/platform/web/web_page.h"

namespace {

bool boxes_wait = true;

}  // namespace

void SetMessageBoxesWait(bool wait) { boxes_wait = wait; }

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const char* shown_text = text != nullptr ? text : "";
  const char* shown_caption = caption != nullptr ? caption : "Error";
  if (!boxes_wait) return web_message_notice(shown_text, shown_caption, static_cast<int>(type));
  return web_message_box(shown_text, shown_caption, static_cast<int>(type));
}
