// The in-memory stream behind LoadModuleFromBytes, and file reading by UTF-8
// names. Main thread; depends on the loader and its stream registry and the
// platform's file names. Positions are worked out in 64 bits, so a seek by
// any 32-bit offset from anywhere stays defined.
#include "tools/xm_bytes/xm_bytes.h"

#include <stdio.h>
#include <string.h>

#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"
#include "shell/platform/file_names.h"

namespace {

struct ByteCursor {
  const uint8_t* data;
  int64_t size;
  int64_t position;
};

ByteCursor cursor = {};  // one load at a time

void* OpenBytes(const char*) {
  cursor.position = 0;
  return &cursor;
}

void CloseBytes(void*) {}

int32_t ReadBytes(void* destination, int32_t count, void* handle) {
  ByteCursor* at = static_cast<ByteCursor*>(handle);
  int64_t n = at->size - at->position;
  if (count < n) n = count;
  if (n <= 0) return 0;
  memcpy(destination, at->data + at->position, static_cast<size_t>(n));
  at->position += n;
  return static_cast<int32_t>(n);
}

void SeekBytes(void* handle, int32_t offset, uint8_t origin) {
  ByteCursor* at = static_cast<ByteCursor*>(handle);
  int64_t position = at->position;
  if (origin == SEEK_FROM_START) position = offset;
  if (origin == SEEK_FROM_CURRENT) position += offset;
  if (origin == SEEK_FROM_END) position = at->size + offset;
  at->position = position < 0 ? 0 : (position > at->size ? at->size : position);
}

int32_t TellBytes(void* handle) { return static_cast<int32_t>(static_cast<ByteCursor*>(handle)->position); }

}  // namespace

bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = OpenFileUtf8(path, "rb");
  if (file == nullptr) return false;
  bytes->clear();
  uint8_t chunk[65536];
  size_t count = 0;
  while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + count);
  const bool ok = ferror(file) == 0;
  fclose(file);
  return ok;
}

Module* LoadModuleFromBytes(const std::vector<uint8_t>& bytes, SampleDataCallback callback) {
  cursor = ByteCursor{bytes.data(), static_cast<int64_t>(bytes.size()), 0};
  RegisterStreamCallbacks(OpenBytes, CloseBytes, ReadBytes, SeekBytes, TellBytes);
  return LoadModule("song", callback);
}
