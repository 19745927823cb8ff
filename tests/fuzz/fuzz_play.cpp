// What the loader's fuzz target does with one input: feeds the bytes through
// five stream callbacks of its own into LoadModule, plays up to two seconds
// of whatever loaded through the offline renderer (the ring's mixing path),
// half through the engine the loader picked (the tracker engine) and half
// through the intro's, and frees it. One thread. An input whose byte 37 is not the usual 0x1A
// loads its sample data through a sample data callback instead of the
// stream, so both paths are fuzzed.
#include "tests/fuzz/fuzz_play.h"

#include <string.h>

#include "audio/offline_render.h"
#include "replayer/engine_choice.h"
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

// The mixer's work grows with the tracks that sound, so the play time is a
// budget of track-blocks: two seconds (100 blocks of 20 ms) for a song of up
// to 4 tracks, a quarter of a second for 32. Enough to run several rows and
// orders at any speed, short enough to keep each execution in milliseconds.
constexpr int32_t MAX_PLAY_BLOCKS = 100;
constexpr int32_t TRACK_BLOCK_BUDGET = 400;
constexpr size_t CALLBACK_SELECTOR_OFFSET = 37;
constexpr uint8_t USUAL_SELECTOR_BYTE = 0x1A;
int16_t block[2 * 4096];

// Sample data as a caller-supplied source would hand them: a pattern derived
// from the indices, written over exactly the bytes asked for.
void FillSampleData(void* destination, int32_t byte_count, int32_t, int32_t instrument, int32_t sample) {
  uint8_t* bytes = static_cast<uint8_t*>(destination);
  for (int32_t k = 0; k < byte_count; ++k) bytes[k] = static_cast<uint8_t>(k * 7 + instrument * 3 + sample);
}

int32_t PlayBlocks(const Module* module) {
  const int32_t tracks = module->channel_count > 0 ? module->channel_count : 1;
  const int32_t blocks = TRACK_BLOCK_BUDGET / tracks;
  return blocks < MAX_PLAY_BLOCKS ? blocks : MAX_PLAY_BLOCKS;
}

}  // namespace

void LoadAndPlay(const uint8_t* data, size_t size) {
  fuzz_stream = FuzzStream{data, static_cast<int64_t>(size), 0};
  RegisterStreamCallbacks(Open, Close, Read, Seek, Tell);
  const bool use_callback = size > CALLBACK_SELECTOR_OFFSET && data[CALLBACK_SELECTOR_OFFSET] != USUAL_SELECTOR_BYTE;
  Module* module = LoadModule(nullptr, use_callback ? FillSampleData : nullptr);
  if (module == nullptr) return;
  for (int engine = 0; engine < 2; ++engine) {
    if (engine == 1) UseIntroEngine(module);
    OfflineRender render;
    if (BeginOfflineRender(&render, module) && render.block_frames <= 4096) {
      const int32_t blocks = PlayBlocks(module) / 2;
      for (int32_t i = 0; i < blocks; ++i) RenderOfflineBlock(&render, block);
    }
    EndOfflineRender(&render);
  }
  FreeModule(module);
}
