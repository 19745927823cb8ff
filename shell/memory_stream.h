// A read cursor over one embedded RCDATA resource, and the five stream
// callbacks over it that the application registers with the loader. Main
// thread, during loading; depends on the platform's resource and memory calls.
#pragma once

#include <stdint.h>

struct MemoryStream {
  int32_t size;  // bytes in the resource
  int32_t position;  // next byte to read, 0..size
  const uint8_t* data;  // owned by the platform's resource mapping, never freed here
};

// A new stream over the RCDATA resource `name` (a string or an integer ID as
// a resource name). A missing resource gives an empty stream; only a failed
// allocation gives null.
void* StreamOpen(const char* name);
// Frees the stream; null is ignored.
void StreamClose(void* stream);
// Copies up to `count` bytes from the cursor and returns how many.
int32_t StreamRead(void* buffer, int32_t count, void* stream);
// Origin 0 from the start, 1 from the cursor, 2 from the end; any other origin
// leaves the cursor. The result is clamped to 0..size.
void StreamSeek(void* stream, int32_t offset, uint8_t origin);
int32_t StreamTell(void* stream);
