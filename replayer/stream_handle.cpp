// The stream callback registry and the StreamHandle calls the loader reads
// through. Main thread only; depends on the platform allocator.
#include "replayer/stream_handle.h"

#include "shell/platform/platform.h"

StreamCallbacks stream_callbacks = {};

void RegisterStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close,
                             StreamReadCallback read, StreamSeekCallback seek,
                             StreamTellCallback tell) {
  if (open != nullptr && close != nullptr && read != nullptr && seek != nullptr && tell != nullptr) {
    stream_callbacks = StreamCallbacks{open, close, read, seek, tell};
  } else {
    stream_callbacks = StreamCallbacks{};
  }
}

bool StreamCallbacksRegistered() { return stream_callbacks.open != nullptr; }

StreamHandle* OpenStreamHandle(const char* name) {
  if (!StreamCallbacksRegistered()) return nullptr;
  // Every field is set below, so the record need not be zero-filled.
  StreamHandle* stream = static_cast<StreamHandle*>(GlobalAlloc(GMEM_FIXED, sizeof(StreamHandle)));
  if (stream == nullptr) return nullptr;
  stream->handle = stream_callbacks.open(name);
  if (stream->handle == nullptr) {
    GlobalFree(stream);
    return nullptr;
  }
  return stream;
}

void CloseStreamHandle(StreamHandle* stream) {
  if (stream == nullptr) return;
  if (stream_callbacks.close != nullptr) stream_callbacks.close(stream->handle);
  GlobalFree(stream);
}

int32_t ReadStreamHandle(void* destination, int32_t count, StreamHandle* stream) {
  if (stream == nullptr || stream_callbacks.read == nullptr) return 0;
  return stream_callbacks.read(destination, count, stream->handle);
}

void SeekStreamHandle(StreamHandle* stream, int32_t offset, uint8_t origin) {
  if (stream == nullptr || stream_callbacks.seek == nullptr) return;
  stream_callbacks.seek(stream->handle, offset, origin);
}

int32_t TellStreamHandle(StreamHandle* stream) {
  if (stream == nullptr || stream_callbacks.tell == nullptr) return 0;
  return stream_callbacks.tell(stream->handle);
}
