// MessageBoxA as an in-page dialog with the caption, the text, the asked
// buttons and the icon's kind: Return takes the first button (OK or Yes),
// Escape the last (Cancel, No, or OK when it is the only one). The call
// yields to the browser until the user answers; the answer is the user
// gesture that lets the page start sound. Main thread; depends on web_page.js.
#include "shell/platform/web/web_page.h"

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  return web_message_box(text != nullptr ? text : "", caption != nullptr ? caption : "Error",
                         static_cast<int>(type));
}
