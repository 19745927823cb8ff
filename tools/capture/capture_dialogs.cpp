// MessageBoxA of the capture: the start-up question is answered from the
// command line; any other box is printed to stderr and answered Yes or OK.
// Main thread only; depends on the capture run.
#include <stdio.h>

#include "shell/platform/platform.h"
#include "tools/capture/capture_run.h"

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const bool yes_no = (type & 0x0F) == MB_YESNO;
  if (yes_no && !capture_run.question_answered) {
    capture_run.question_answered = true;
    return capture_run.answer_fullscreen ? IDYES : IDNO;
  }
  fprintf(stderr, "\nsnowfield-capture: the intro shows \"%s\" (%s)%s\n", text != nullptr ? text : "",
          caption != nullptr ? caption : "", yes_no ? ", answered Yes" : "");
  return yes_no ? IDYES : IDOK;
}
