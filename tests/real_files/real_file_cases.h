// Files laid out as trackers write them, written with the XM writer: a plain
// song and the layouts in which real files differ from it. Shared by the
// real-file test and the user-file test (the intro's own offer of a song).
#pragma once

#include <functional>

#include "replayer/module.h"
#include "tools/xm_writer/xm_writer.h"

// Four tracks, two 32-row patterns, an 8-bit instrument with an envelope and
// a 16-bit ping-pong one.
XmSong PlainSong();

struct FileCase {
  const char* name;
  std::function<void(XmSong&)> edit;
  bool sounds_like_plain;
  std::function<void(const Module&)> check;  // gtest expectations on the loaded song
};

extern const FileCase REAL_FILE_CASES[];
extern const int REAL_FILE_CASE_COUNT;
