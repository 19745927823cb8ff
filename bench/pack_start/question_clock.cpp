// Preloaded into the program by the pack start-up benchmark: notes the time
// the program's libraries are loaded, and when the start-up question is asked
// (the first SDL message box) prints the microseconds between them on stderr
// and ends the process there, so no display is needed. Benchmark code.
#include <stdio.h>
#include <time.h>
#include <unistd.h>

namespace {

double loaded_seconds = 0.0;

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

__attribute__((constructor)) void NoteLoadTime() { loaded_seconds = Now(); }

}  // namespace

// SDL's own name and a matching signature (its arguments are not read), so the
// dynamic linker binds the program's call here.
extern "C" int SDL_ShowMessageBox(const void*, int*) {
  fprintf(stderr, "question after %.0f us\n", (Now() - loaded_seconds) * 1e6);
  _exit(0);
}
