// StampFile over the system's file attributes: stat's nanosecond times on
// Linux, the 100 ns file times on Windows by the file's UTF-8 name (the
// run-time's stat has whole seconds there, and two saves a second apart with
// one size would look the same). Any thread; depends on the file names'
// service on Windows.
#include "shell/file_stamp.h"

#ifdef _WIN32
#include "shell/platform/file_names.h"
#else
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}
#endif

}  // namespace

FileStamp StampFile(const char* path) {
  FileStamp stamp = {};
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!FileAttributesUtf8(path, &data)) return stamp;
  stamp.exists = true;
  stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.modified = FileTimeValue(data.ftLastWriteTime);
  stamp.changed = FileTimeValue(data.ftCreationTime);
#else
  struct stat info;
  if (stat(path, &info) != 0) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<uint64_t>(info.st_size);
  stamp.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.changed = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  stamp.identity = static_cast<uint64_t>(info.st_ino) ^ (static_cast<uint64_t>(info.st_dev) << 48);
#endif
  return stamp;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.exists == b.exists && a.size == b.size && a.modified == b.modified && a.changed == b.changed &&
         a.identity == b.identity;
}
