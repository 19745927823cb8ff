// The memory stream over an embedded resource: the loader's five callbacks in
// the intro. Main thread, during loading; depends on FindResourceA,
// LoadResource, LockResource, SizeofResource and GlobalAlloc.
#include "shell/memory_stream.h"

#include <string.h>

#include "shell/platform/platform.h"

void* StreamOpen(const char* name) {
  MemoryStream* stream = static_cast<MemoryStream*>(GlobalAlloc(GPTR, sizeof(MemoryStream)));
  if (stream == nullptr) return nullptr;
  HMODULE program = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(program, name, RT_RCDATA);
  if (resource != nullptr) {
    stream->data = static_cast<const uint8_t*>(LockResource(LoadResource(program, resource)));
    const DWORD size = SizeofResource(program, resource);
    // A resource larger than the cursor can address is served up to 2 GB.
    stream->size = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(size);
    if (stream->data == nullptr) stream->size = 0;
  }
  return stream;
}

void StreamClose(void* stream) {
  if (stream != nullptr) GlobalFree(stream);
}

int32_t StreamRead(void* buffer, int32_t count, void* stream) {
  MemoryStream* memory = static_cast<MemoryStream*>(stream);
  if (memory == nullptr || buffer == nullptr || count <= 0) return 0;
  const int32_t left = memory->size - memory->position;
  if (count > left) count = left;
  if (count <= 0) return 0;
  memcpy(buffer, memory->data + memory->position, static_cast<size_t>(count));
  memory->position += count;
  return count;
}

void StreamSeek(void* stream, int32_t offset, uint8_t origin) {
  MemoryStream* memory = static_cast<MemoryStream*>(stream);
  if (memory == nullptr) return;
  int64_t position = memory->position;
  if (origin == 0) {
    position = offset;
  } else if (origin == 1) {
    position += offset;
  } else if (origin == 2) {
    position = static_cast<int64_t>(memory->size) + offset;
  }
  if (position > memory->size) position = memory->size;
  if (position < 0) position = 0;
  memory->position = static_cast<int32_t>(position);
}

int32_t StreamTell(void* stream) {
  const MemoryStream* memory = static_cast<const MemoryStream*>(stream);
  return memory == nullptr ? 0 : memory->position;
}
