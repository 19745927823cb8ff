// The in-memory stream behind LoadSongBytes. Positions are worked out in 64
// bits, so a seek by any 32-bit offset from anywhere stays defined.
#include "tests/support/song_bytes/song_bytes.h"

#include <stdio.h>
#include <string.h>

#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"

namespace {

// One cursor serves the stream callbacks over borrowed bytes: opening rewinds it, reading advances
// it, and seeking keeps position within 0..size, so size - position is never negative.
struct SongCursor {
  const uint8_t* data;
  int64_t size;
  int64_t position;
};

SongCursor cursor = {};

void* OpenCursor(const char*) {
  cursor.position = 0;
  return &cursor;
}

void CloseCursor(void*) {}

// Reads what is left when that is less than asked: at position 8 of 10 bytes, a count of 4 copies
// 2. At the end, or for a negative count, it returns 0 before memcpy.
int32_t ReadCursor(void* destination, int32_t count, void* handle) {
  SongCursor* at = static_cast<SongCursor*>(handle);
  int64_t n = at->size - at->position;
  if (count < n) n = count;
  if (n <= 0) return 0;
  memcpy(destination, at->data + at->position, static_cast<size_t>(n));
  at->position += n;
  return static_cast<int32_t>(n);
}

// An unknown origin leaves the position where it was. A seek past the end stops at size, so the
// next read returns 0.
void SeekCursor(void* handle, int32_t offset, uint8_t origin) {
  SongCursor* at = static_cast<SongCursor*>(handle);
  int64_t position = at->position;
  if (origin == SEEK_FROM_START) position = offset;
  if (origin == SEEK_FROM_CURRENT) position += offset;
  if (origin == SEEK_FROM_END) position = at->size + offset;
  at->position = position < 0 ? 0 : (position > at->size ? at->size : position);
}

int32_t TellCursor(void* handle) { return static_cast<int32_t>(static_cast<SongCursor*>(handle)->position); }

}  // namespace

Module* LoadSongBytes(const std::vector<uint8_t>& bytes, SampleDataCallback callback) {
  // Must precede LoadModule: OpenCursor ignores the name and only rewinds, so data and size have
  // to be set already.
  cursor = SongCursor{bytes.data(), static_cast<int64_t>(bytes.size()), 0};
  RegisterStreamCallbacks(OpenCursor, CloseCursor, ReadCursor, SeekCursor, TellCursor);
  return LoadModule("song", callback);
}

bool ReadSongFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  uint8_t buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + count);
  fclose(file);
  return true;
}
