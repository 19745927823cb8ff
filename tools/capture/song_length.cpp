// Song length by an offline render of the embedded module: a tick handler in
// front of the engine's notes each tick's start frame and the ticks on which
// the order position moves back (the song wraps). Main thread; depends on the
// loader, the memory streams over the resources and the offline renderer.
#include "tools/capture/song_length.h"

#include "audio/offline_render.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "replayer/tick_engine.h"
#include "replayer/xm_loader.h"
#include "shell/memory_stream.h"
#include "shell/platform/platform.h"
#include "shell/resource_ids.h"
#include "tools/xm_bytes/song_wrap.h"

namespace {

constexpr int64_t MAX_FRAMES_PER_LOOP = 3600LL * 44100;

struct WrapCount {
  int64_t tick_start_frame;  // where the tick being run starts
  int32_t last_tick_frames;  // samples_per_tick after the previous tick
  bool first_tick_done;
  int wraps;
  int wanted;
  int64_t wrap_frame;  // start of the wanted wrap's tick, or -1
};

WrapCount wrap_count = {};

Module* CountingTick(Module* module) {
  if (wrap_count.first_tick_done) wrap_count.tick_start_frame += wrap_count.last_tick_frames;
  wrap_count.first_tick_done = true;
  if (TickWrapsSong(module)) {
    wrap_count.wraps += 1;
    if (wrap_count.wraps == wrap_count.wanted && wrap_count.wrap_frame < 0) {
      wrap_count.wrap_frame = wrap_count.tick_start_frame;
    }
  }
  Module* result = AdvanceTick(module);
  wrap_count.last_tick_frames = module->samples_per_tick;
  return result;
}

}  // namespace

int64_t SongLoopFrames(int loops) {
  RegisterStreamCallbacks(StreamOpen, StreamClose, StreamRead, StreamSeek, StreamTell);
  Module* module =
      LoadModule(MAKEINTRESOURCEA(RES_MUSIC_MODULE), static_cast<SampleDataCallback>(nullptr));
  if (module == nullptr) return 0;
  OfflineRender render = {};
  int64_t result = 0;
  if (BeginOfflineRender(&render, module)) {
    wrap_count = WrapCount{0, 0, false, 0, loops, -1};
    module->tick_handler = CountingTick;
    int16_t* block = static_cast<int16_t*>(
        GlobalAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(render.block_frames) * 4));
    int64_t rendered = 0;
    while (block != nullptr && wrap_count.wrap_frame < 0 &&
           rendered < MAX_FRAMES_PER_LOOP * loops) {
      rendered += RenderOfflineBlock(&render, block);
    }
    if (block != nullptr) GlobalFree(block);
    result = wrap_count.wrap_frame > 0 ? wrap_count.wrap_frame : 0;
    module->tick_handler = AdvanceTick;
    EndOfflineRender(&render);
  }
  FreeModule(module);
  return result;
}
