// The page's way in for a musician's files: SnowfieldOfferFile, which
// user_files.js calls with a song dropped on the page or chosen in the
// question dialog, a file the address names, or the packed payload beside
// the page, and which hands it to OfferUserFile. Main thread, from page
// events while the program yields, or before its main starts; depends on
// shell/user_files.h and message_box.cpp.
#include <emscripten/emscripten.h>

#include "shell/platform/web/web_page.h"
#include "shell/user_files.h"

// 1 when the file was accepted, 0 when it was refused; a refusal's message
// is on stderr and in a notice on the page. The bytes are copied.
extern "C" EMSCRIPTEN_KEEPALIVE int SnowfieldOfferFile(int kind, const uint8_t* bytes, int size,
                                                       const char* name) {
  if (size < 0 || (bytes == nullptr && size > 0)) return 0;
  // The program cannot wait on a message box from here (see web_page.h).
  SetMessageBoxesWait(false);
  bool accepted = OfferUserFile(kind, bytes, static_cast<size_t>(size), name != nullptr ? name : "");
  SetMessageBoxesWait(true);
  return accepted ? 1 : 0;
}
