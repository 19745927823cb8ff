// File names on Linux and in the browser: the system takes UTF-8 bytes as they
// are. Any thread; depends on the C library and, for the program's own file,
// the kernel's /proc link.
#include "shell/platform/file_names.h"

#include <unistd.h>

FILE* OpenFileUtf8(const char* path, const char* mode) { return fopen(path, mode); }

size_t ProgramFileUtf8(char* path, size_t capacity) {
  if (capacity < 2) return 0;
  const ssize_t length = readlink("/proc/self/exe", path, capacity - 1);
  // A link as long as the buffer may have been cut.
  if (length <= 0 || static_cast<size_t>(length) >= capacity - 1) return 0;
  path[length] = '\0';
  return static_cast<size_t>(length);
}
