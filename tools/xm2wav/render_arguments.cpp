// The render tools' shared command line: two paths, --seconds and --solo.
// Tools' main thread; the C library only.
#include "tools/xm2wav/render_arguments.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Sorts the arguments in one pass: an option takes the argument after it as its value, wherever it
// stands, and the others fill the song path, then the output path. The paths point into argv and
// are not copied.
bool ParseRenderArguments(int argc, char** argv, const char* tool, bool allow_solo, RenderArguments* arguments) {
  *arguments = {nullptr, nullptr, -1.0, -1};
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      arguments->seconds = atof(argv[++i]);
    } else if (allow_solo && strcmp(argv[i], "--solo") == 0 && i + 1 < argc) {
      arguments->solo = atoi(argv[++i]);
    } else if (arguments->song_path == nullptr) {
      arguments->song_path = argv[i];
    } else if (arguments->wav_path == nullptr) {
      arguments->wav_path = argv[i];
    } else {
      // Dropping the song path makes the check below fail, so a surplus argument ends in the usage
      // line too.
      arguments->song_path = nullptr;
      break;
    }
  }
  if (arguments->song_path != nullptr && arguments->wav_path != nullptr) return true;
  fprintf(stderr, "usage: %s SONG.xm OUT.wav [--seconds N]%s\n", tool, allow_solo ? " [--solo CHANNEL]" : "");
  return false;
}
