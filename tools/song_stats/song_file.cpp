// Stream callbacks over a byte buffer, and LoadModule through them (see the
// header). Main thread; depends on the replayer's loader and stream handles.
#include "tools/song_stats/song_file.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"

namespace {

// Lets the replayer's loader read a song from memory: LoadModuleFromBytes points the one shared
// cursor at the caller's bytes, registers the callbacks and starts the load, which then reads and
// seeks through that cursor. The bytes are borrowed, so closing has nothing to free. Because the
// cursor is shared, loads must not overlap.
struct ByteCursor {
  const std::vector<uint8_t>* bytes;
  int32_t position;
};

ByteCursor cursor;  // one load at a time

void* OpenBytes(const char*) {
  cursor.position = 0;
  return &cursor;
}

void CloseBytes(void*) {}

int32_t ReadBytes(void* destination, int32_t count, void* handle) {
  ByteCursor* at = static_cast<ByteCursor*>(handle);
  int32_t size = static_cast<int32_t>(at->bytes->size());
  // Cuts the request to what is left: with 100 bytes and position 90, asking for 20 gives 10. At
  // the end, or for a negative count, it is 0.
  count = std::max(0, std::min(count, size - at->position));
  memcpy(destination, at->bytes->data() + at->position, static_cast<size_t>(count));
  at->position += count;
  return count;
}

void SeekBytes(void* handle, int32_t offset, uint8_t origin) {
  ByteCursor* at = static_cast<ByteCursor*>(handle);
  int32_t size = static_cast<int32_t>(at->bytes->size());
  if (origin == SEEK_FROM_START) at->position = offset;
  if (origin == SEEK_FROM_CURRENT) at->position += offset;
  if (origin == SEEK_FROM_END) at->position = size + offset;
  // Keeping the position within 0 to size is what lets ReadBytes subtract and index without checks
  // of its own.
  at->position = std::clamp(at->position, 0, size);
}

int32_t TellBytes(void* handle) { return static_cast<ByteCursor*>(handle)->position; }

}  // namespace

bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[4096];
  size_t count;
  // Cleared only once the file is open, so a failed open leaves the caller's bytes as they were.
  bytes->clear();
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + count);
  fclose(file);
  return true;
}

Module* LoadModuleFromBytes(const std::vector<uint8_t>& bytes) {
  cursor.bytes = &bytes;
  RegisterStreamCallbacks(OpenBytes, CloseBytes, ReadBytes, SeekBytes, TellBytes);
  return LoadModule("song", nullptr);
}
