// The command line the render tools share (xmp_render, openmpt_render):
// SONG.xm OUT.wav [--seconds N] and, where the tool solos, [--solo CHANNEL].
// Tools' main thread; no dependencies.
#pragma once

#include <stdint.h>

struct RenderArguments {
  const char* song_path;
  const char* wav_path;
  double seconds;  // -1: once through the song
  int32_t solo;  // -1: every channel
};

// False (and a usage line on stderr naming TOOL) when a path is missing or
// there is one argument too many; --solo is taken only with ALLOW_SOLO.
bool ParseRenderArguments(int argc, char** argv, const char* tool, bool allow_solo, RenderArguments* arguments);
