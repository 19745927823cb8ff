// The loader's access to its input: five stream callbacks that the application
// registers once, and a StreamHandle around one open stream. The loader never
// reads files or resources itself. Main thread, during loading (the playback
// start only asks whether the callbacks are registered).
#pragma once

#include <stdint.h>

// Origins of StreamSeekCallback. SEEK_FROM_END is honoured by the program's
// memory stream; the loader itself moves only from the start or the current
// position.
constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_CURRENT = 1;
constexpr uint8_t SEEK_FROM_END = 2;

// The name passes through unchanged as one pointer-sized value (an integer
// resource ID in the intro). Open returns null on failure; read returns the
// number of bytes copied.
typedef void* (*StreamOpenCallback)(const char* name);
typedef void (*StreamCloseCallback)(void* handle);
typedef int32_t (*StreamReadCallback)(void* destination, int32_t byte_count, void* handle);
typedef void (*StreamSeekCallback)(void* handle, int32_t offset, uint8_t origin);
typedef int32_t (*StreamTellCallback)(void* handle);

// All five set, or all null.
struct StreamCallbacks {
  StreamOpenCallback open;
  StreamCloseCallback close;
  StreamReadCallback read;
  StreamSeekCallback seek;
  StreamTellCallback tell;
};

extern StreamCallbacks stream_callbacks;  // written by RegisterStreamCallbacks only

// The loader's record around one open stream.
struct StreamHandle {
  void* handle;  // what open returned
};

// Stores the five callbacks when all are non-null; otherwise clears all five.
void RegisterStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close,
                             StreamReadCallback read, StreamSeekCallback seek,
                             StreamTellCallback tell);
bool StreamCallbacksRegistered();

// Null when no callbacks are registered or open fails.
StreamHandle* OpenStreamHandle(const char* name);
// Each of these does nothing (or returns 0) for a null stream.
void CloseStreamHandle(StreamHandle* stream);
int32_t ReadStreamHandle(void* destination, int32_t count, StreamHandle* stream);
void SeekStreamHandle(StreamHandle* stream, int32_t offset, uint8_t origin);
int32_t TellStreamHandle(StreamHandle* stream);
