// The watched song's file (song_watch.h): its stamp read on the idle passes,
// a settled change read whole and offered as the song saved again. Main
// thread; depends on the file stamp, the performance counter and the user's
// files. The path is watched, not the file: an editor that saves by writing
// another file and renaming it over the old one is seen as a change too.
#include "shell/song_watch.h"

#include <stdio.h>

#include "shell/allocation.h"
#include "shell/file_stamp.h"
#include "shell/platform/platform.h"
#include "shell/user_files.h"

namespace {

constexpr size_t PATH_CAPACITY = 4096;

struct SongWatch {
  bool on;
  char path[PATH_CAPACITY];
  FileStamp seen;  // at the last look
  double seen_since;  // when the file was first seen so
  FileStamp offered;  // the version last offered (or loaded at the start)
  double next_look;
};

SongWatch song_watch = {};

double NowSeconds() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

void WatchSongFile(const char* path) {
  song_watch = {};
  snprintf(song_watch.path, sizeof song_watch.path, "%s", path);
  song_watch.on = true;
  song_watch.seen = song_watch.offered = StampFile(song_watch.path);
  song_watch.seen_since = song_watch.next_look = NowSeconds();
}

void PollSongWatch() {
  SongWatch& w = song_watch;
  if (!w.on) return;
  const double now = NowSeconds();
  if (now < w.next_look) return;
  w.next_look = now + SONG_WATCH_POLL_SECONDS;
  const FileStamp stamp = StampFile(w.path);
  if (!SameStamp(stamp, w.seen)) {
    w.seen = stamp;
    w.seen_since = now;
    return;
  }
  if (SameStamp(stamp, w.offered) || now - w.seen_since < SONG_WATCH_POLL_SECONDS * 0.5) return;
  size_t size = 0;
  const char* reason = nullptr;
  uint8_t* bytes = ReadUserFile(w.path, &size, &reason);
  // Written again while it was read: what was read may be half old, half
  // new. The next look sees the change and waits for it to settle.
  const FileStamp after = StampFile(w.path);
  if (!SameStamp(after, stamp)) {
    if (bytes != nullptr) FreeBlock(bytes);
    w.seen = after;
    w.seen_since = now;
    return;
  }
  w.offered = stamp;
  if (bytes == nullptr) {
    OfferUserFilePath(USER_SONG_SAVED, w.path);  // says why it cannot be read
    return;
  }
  OfferUserFile(USER_SONG_SAVED, bytes, size, w.path);
  FreeBlock(bytes);
}

void StopSongWatch() { song_watch = {}; }
