// The byte-vector stream of the loader tests. Test code, one thread; depends
// on the stream registry and the loader.
#include "tests/replayer_loader/byte_stream.h"

#include <string.h>

#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"

namespace {

// Serves a byte vector to the loader through five stream callbacks. The name passed to Open is
// really the vector's address, so the vector must outlive the stream; each handle holds that
// address and a position that Read and the seeks move and Tell reports. Seek clamps to the
// vector's size, SeekPastTheEnd stops only at the int32_t limit, and the callbacks registered last
// decide which one a load uses. Open and Close keep byte_streams_open in balance.
struct ByteStream {
  const std::vector<uint8_t>* bytes;
  int64_t position;
};

void* Open(const char* name) {
  if (name == nullptr) return nullptr;
  ++byte_streams_open;
  return new ByteStream{reinterpret_cast<const std::vector<uint8_t>*>(name), 0};
}

void Close(void* handle) {
  --byte_streams_open;
  delete static_cast<ByteStream*>(handle);
}

int32_t Read(void* destination, int32_t count, void* handle) {
  ByteStream* stream = static_cast<ByteStream*>(handle);
  const int64_t left = static_cast<int64_t>(stream->bytes->size()) - stream->position;
  const int64_t n = count < left ? count : left;
  // left is negative after a seek past the end, and cast to size_t it would be a huge copy. With
  // 16 bytes and position 10, a count of 40 copies 6.
  if (n <= 0) return 0;
  memcpy(destination, stream->bytes->data() + stream->position, static_cast<size_t>(n));
  stream->position += n;
  return static_cast<int32_t>(n);
}

void Seek(void* handle, int32_t offset, uint8_t origin) {
  ByteStream* stream = static_cast<ByteStream*>(handle);
  const int64_t size = static_cast<int64_t>(stream->bytes->size());
  int64_t position = stream->position;
  if (origin == SEEK_FROM_START) position = offset;
  if (origin == SEEK_FROM_CURRENT) position += offset;
  if (origin == SEEK_FROM_END) position = size + offset;
  stream->position = position < 0 ? 0 : (position > size ? size : position);
}

int32_t Tell(void* handle) { return static_cast<int32_t>(static_cast<ByteStream*>(handle)->position); }

void SeekPastTheEnd(void* handle, int32_t offset, uint8_t origin) {
  ByteStream* stream = static_cast<ByteStream*>(handle);
  int64_t position = stream->position;
  if (origin == SEEK_FROM_START) position = offset;
  if (origin == SEEK_FROM_CURRENT) position += offset;
  if (origin == SEEK_FROM_END) position = static_cast<int64_t>(stream->bytes->size()) + offset;
  // Capped at the largest int32_t so that Tell can report the position without wrapping.
  stream->position = position < 0 ? 0 : (position > 0x7FFFFFFF ? 0x7FFFFFFF : position);
}

}  // namespace

int32_t byte_streams_open = 0;

void RegisterByteStreamCallbacks() { RegisterStreamCallbacks(Open, Close, Read, Seek, Tell); }

const char* ByteStreamName(const std::vector<uint8_t>& bytes) {
  return reinterpret_cast<const char*>(&bytes);
}

Module* LoadBytes(const std::vector<uint8_t>& bytes, SampleDataCallback callback) {
  RegisterByteStreamCallbacks();
  return LoadModule(ByteStreamName(bytes), callback);
}

Module* LoadBytesSeekingPastTheEnd(const std::vector<uint8_t>& bytes, SampleDataCallback callback) {
  RegisterStreamCallbacks(Open, Close, Read, SeekPastTheEnd, Tell);
  Module* module = LoadModule(ByteStreamName(bytes), callback);
  // Puts the clamping Seek back, whether the load succeeded or was refused.
  RegisterByteStreamCallbacks();
  return module;
}
