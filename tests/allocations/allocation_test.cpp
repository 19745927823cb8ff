// Steady playback and drawing take no memory: allocations are counted on
// every thread while the player thread refills the ring lap after lap on the
// fake wave-out device, and while the real frame function draws every look of
// the intro in Mesa's offscreen context under a fake clock, the music
// playing. The playback start itself (the one frame that starts the music)
// allocates the ring and is left out; so is what Mesa takes for itself.
#include <gtest/gtest.h>

#include <GL/osmesa.h>
#include <stdlib.h>

#include <vector>

#include "audio/output_settings.h"
#include "audio/output_stream.h"
#include "audio/playback_queries.h"
#include "replayer/module.h"
#include "shell/app_state.h"
#include "shell/frame_timer.h"
#include "shell/platform/platform.h"
#include "tests/allocations/counting_allocator.h"
#include "tests/support/fake_clock/fake_clock.h"
#include "tests/support/fake_wave_out/fake_wave_out.h"
#include "tests/support/mixer_songs/mixer_songs.h"
#include "tools/xm_bytes/xm_bytes.h"
#include "visuals/layout.h"
#include "visuals/render_frame.h"
#include "visuals/render_setup.h"

// Mesa keeps blocks of its own until the process ends; leak reports on them
// say nothing about the program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi.so\n";
}

namespace {

constexpr int BLOCKS_PER_STEP = 7;  // the thread refills several blocks per poll
constexpr int STEPS = 45;  // about three laps of the ring

// Lets the device play up to `frames` and waits until the player thread has
// caught up (sync_index names the block heard). False after 2 s without.
bool PlayTo(int64_t frames) {
  FakeWaveOutSetPosition(static_cast<uint32_t>(frames * 4));
  const int32_t heard = static_cast<int32_t>((frames % ring_frames) / block_frames);
  for (int wait = 0; wait < 400; ++wait) {
    if (sync_index.load() == heard) return true;
    Sleep(5);
  }
  return false;
}

void ExpectNoAllocations(const AllocationCounts& counts, const char* what) {
  EXPECT_EQ(counts.global_alloc, 0) << what;
  EXPECT_EQ(counts.operator_new, 0) << what;
  EXPECT_EQ(counts.c_heap, 0) << what << (CountsCHeap() ? "" : " (not counted in this build)");
}

TEST(NoAllocation, PlayerThreadRefillsLapAfterLap) {
  std::vector<uint8_t> intro;
  ASSERT_TRUE(ReadFileBytes(SNOWFIELD_SONG_XM, &intro));
  struct Song {
    const char* name;
    std::vector<uint8_t> bytes;
  } songs[] = {{"intro song", intro}, {"stress song", BuildStressSong()}};
  for (const Song& song : songs) {
    FakeWaveOutReset();
    Module* module = LoadModuleFromBytes(song.bytes);
    ASSERT_NE(module, nullptr) << song.name;
    ASSERT_TRUE(StartPlayback(module)) << song.name;
    int caught_up = 0;
    StartCountingAllocations();
    for (int step = 1; step <= STEPS; ++step) {
      caught_up += PlayTo(static_cast<int64_t>(step) * BLOCKS_PER_STEP * block_frames) ? 1 : 0;
    }
    const AllocationCounts counts = StopCountingAllocations();
    EXPECT_EQ(caught_up, STEPS) << song.name;
    ExpectNoAllocations(counts, song.name);
    FreeModule(module);
  }
}

class Offscreen {
 public:
  Offscreen(int width, int height) : colour_(static_cast<size_t>(width) * height * 4) {
    setenv("LP_NUM_THREADS", "0", 0);
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (context_ != nullptr) made_current_ = OSMesaMakeCurrent(context_, colour_.data(), GL_UNSIGNED_BYTE, width, height);
  }
  ~Offscreen() {
    if (context_ != nullptr) OSMesaDestroyContext(context_);
  }
  bool Ready() const { return made_current_; }

 private:
  std::vector<uint8_t> colour_;
  OSMesaContext context_ = nullptr;
  bool made_current_ = false;
};

TEST(NoAllocation, FramesDrawEveryLookWithTheMusicPlaying) {
  Offscreen gl(160, 100);
  ASSERT_TRUE(gl.Ready());
  std::vector<uint8_t> intro;
  ASSERT_TRUE(ReadFileBytes(SNOWFIELD_SONG_XM, &intro));
  display_width = 160;
  display_height = 100;
  ComputeLayoutMetrics();
  SetFakeSeconds(0.0);
  ASSERT_EQ(InitRenderState(), 1);
  FakeWaveOutReset();
  music_module = LoadModuleFromBytes(intro);
  ASSERT_NE(music_module, nullptr);

  constexpr double FRAME_SECONDS = 0.05;
  constexpr double END_SECONDS = 14.0;  // boot, stripes, start, orders 0, 1 and 2, overlay from 8 s
  AllocationCounts drawing = {};
  bool started = false;
  for (double at = 0.0; at < END_SECONDS; at += FRAME_SECONDS) {
    SetFakeSeconds(at);
    debug_overlay_on = at > 8.0 ? 1 : 0;
    if (started) {
      ASSERT_TRUE(PlayTo(static_cast<int64_t>((at - 3.0) * output_rate)));
    }
    const bool start_frame = at > 3.0 && !started;
    StartCountingAllocations();
    RenderFrame();
    glFinish();
    const AllocationCounts counts = StopCountingAllocations();
    if (start_frame) {
      started = true;  // the playback start allocates its ring in this frame
      continue;
    }
    drawing.global_alloc += counts.global_alloc;
    drawing.operator_new += counts.operator_new;
    drawing.c_heap += counts.c_heap;
    drawing.operator_new_by_program += counts.operator_new_by_program;
    drawing.c_heap_by_program += counts.c_heap_by_program;
  }
  EXPECT_TRUE(started);
  EXPECT_GT(GetPlaybackTime(music_module), 10000);  // the music was heard through order 2
  // Mesa's compiler and driver take memory of their own while drawing; the
  // program's code must take none.
  EXPECT_EQ(drawing.global_alloc, 0);
  EXPECT_EQ(drawing.operator_new_by_program, 0);
  EXPECT_EQ(drawing.c_heap_by_program, 0) << (CountsCHeap() ? "" : " (not counted in this build)");

  FreeModule(music_module);
  music_module = nullptr;
  delete frame_timer;
  frame_timer = nullptr;
}

}  // namespace
