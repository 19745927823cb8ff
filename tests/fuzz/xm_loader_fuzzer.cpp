// libFuzzer target: feeds arbitrary bytes through five stream callbacks of
// its own into LoadModule, plays two seconds of whatever loaded through the
// offline renderer (the ring's mixing path) and frees it. One thread.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "audio/offline_render.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"

namespace {

struct FuzzStream {
  const uint8_t* data;
  int64_t size;
  int64_t position;
};

FuzzStream fuzz_stream = {};

void* Open(const char*) {
  fuzz_stream.position = 0;
  return &fuzz_stream;
}

void Close(void*) {}

int32_t Read(void* destination, int32_t count, void* handle) {
  FuzzStream* stream = static_cast<FuzzStream*>(handle);
  int64_t n = stream->size - stream->position;
  if (count < n) n = count;
  if (n <= 0) return 0;
  memcpy(destination, stream->data + stream->position, static_cast<size_t>(n));
  stream->position += n;
  return static_cast<int32_t>(n);
}

void Seek(void* handle, int32_t offset, uint8_t origin) {
  FuzzStream* stream = static_cast<FuzzStream*>(handle);
  int64_t position = stream->position;
  if (origin == SEEK_FROM_START) position = offset;
  if (origin == SEEK_FROM_CURRENT) position += offset;
  if (origin == SEEK_FROM_END) position = stream->size + offset;
  stream->position = position < 0 ? 0 : (position > stream->size ? stream->size : position);
}

int32_t Tell(void* handle) { return static_cast<int32_t>(static_cast<FuzzStream*>(handle)->position); }

constexpr int32_t PLAY_BLOCKS = 100;  // two seconds of 20 ms blocks
int16_t block[2 * 4096];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_stream = FuzzStream{data, static_cast<int64_t>(size), 0};
  RegisterStreamCallbacks(Open, Close, Read, Seek, Tell);
  Module* module = LoadModule(nullptr, nullptr);
  if (module == nullptr) return 0;
  OfflineRender render;
  if (BeginOfflineRender(&render, module) && render.block_frames <= 4096) {
    for (int32_t i = 0; i < PLAY_BLOCKS; ++i) RenderOfflineBlock(&render, block);
  }
  EndOfflineRender(&render);
  FreeModule(module);
  return 0;
}
