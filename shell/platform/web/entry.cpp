// Process entry of the browser build: main calls AppMain as on the other
// builds without Win32. Under Asyncify, main returns long after the browser
// first got control back, when nothing is left to end the page's runtime, so
// main ends it here with the program's exit code (the page's onExit sees it).
// Main thread; depends on emscripten.h.
#include <emscripten/emscripten.h>

#include "shell/app_main.h"

int main() {
  int exit_code = AppMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW);
  emscripten_force_exit(exit_code);
  return exit_code;
}
