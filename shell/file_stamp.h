// What a file on disk is at a moment, to tell a save from no change: size,
// times and identity, read without opening it. Any thread; depends on the
// C run-time's stat (Linux) or GetFileAttributesExW (Windows).
#pragma once

#include <stdint.h>

struct FileStamp {
  bool exists;
  uint64_t size;
  int64_t modified;  // last write, in the system's finest unit
  int64_t changed;  // status change (Linux) or creation (Windows)
  uint64_t identity;  // the inode and device: another file after a rename
};

// The stamp of the file the path names now; exists is false when it names
// none (missing, or not readable).
FileStamp StampFile(const char* path);

bool SameStamp(const FileStamp& a, const FileStamp& b);
