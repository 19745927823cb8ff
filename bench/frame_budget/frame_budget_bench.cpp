// Prints the main thread's budget at the music start: how long the playback
// start takes with its pre-fill of the whole ring (intro's song and the
// 32-channel stress song, on the fake wave-out device), and the frame times
// of RenderFrame in Mesa's offscreen context from 2 s to 5 s of the intro's
// clock, the frame that starts the music included. The intro's clock is a
// fake one, moved 1/60 s per frame; the times printed are wall-clock times.
#include <GL/osmesa.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "audio/mixer_fast.h"
#include "audio/output_stream.h"
#include "replayer/module.h"
#include "shell/app_state.h"
#include "shell/frame_timer.h"
#include "tests/support/fake_clock/fake_clock.h"
#include "tests/support/fake_wave_out/fake_wave_out.h"
#include "tests/support/mixer_songs/mixer_songs.h"
#include "tools/xm_bytes/xm_bytes.h"
#include "visuals/layout.h"
#include "visuals/render_frame.h"
#include "visuals/render_setup.h"

namespace {

constexpr int PREFILL_RUNS = 10;

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BenchPrefill(const char* name, const std::vector<uint8_t>& bytes) {
  Module* module = LoadModuleFromBytes(bytes);
  if (module == nullptr) {
    printf("  %-28s did not load\n", name);
    return;
  }
  std::vector<double> times;
  for (int run = 0; run < PREFILL_RUNS; ++run) {
    FakeWaveOutReset();
    const auto start = std::chrono::steady_clock::now();
    const bool started = StartPlayback(module);
    times.push_back(MsSince(start));
    StopPlayback(module);
    if (!started) {
      printf("  %-28s playback did not start\n", name);
      FreeModule(module);
      return;
    }
  }
  FreeModule(module);
  std::sort(times.begin(), times.end());
  printf("  %-28s fastest %6.2f ms  median %6.2f ms  slowest %6.2f ms  (%d starts)\n", name, times.front(),
         times[times.size() / 2], times.back(), PREFILL_RUNS);
}

// Frames of the real frame function around the music start, at one size.
void BenchFrames(int width, int height, const std::vector<uint8_t>& song) {
  std::vector<uint8_t> colour(static_cast<size_t>(width) * height * 4);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  if (context == nullptr || !OSMesaMakeCurrent(context, colour.data(), GL_UNSIGNED_BYTE, width, height)) {
    printf("  no offscreen context\n");
    return;
  }
  display_width = width;
  display_height = height;
  ComputeLayoutMetrics();
  SetFakeSeconds(0.0);
  InitRenderState();
  FakeWaveOutReset();
  music_module = LoadModuleFromBytes(song);

  struct Timed {
    double at_seconds;
    double ms;
  };
  std::vector<Timed> frames;
  for (double at = 2.0; at < 5.0; at += 1.0 / 60.0) {
    SetFakeSeconds(at);
    const auto start = std::chrono::steady_clock::now();
    RenderFrame();
    glFinish();  // a buffer swap would wait for the picture too
    frames.push_back({at, MsSince(start)});
  }
  double start_frame_ms = 0.0, start_frame_at = 0.0;
  for (const Timed& frame : frames) {
    if (frame.at_seconds > 3.0) {
      start_frame_ms = frame.ms;
      start_frame_at = frame.at_seconds;
      break;
    }
  }
  const Timed longest = *std::max_element(frames.begin(), frames.end(),
                                          [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
  // The frames just before the start draw the same boot screen and stripes,
  // so the start frame's excess over them is the playback start's cost.
  std::vector<double> before;
  for (const Timed& frame : frames) {
    if (frame.at_seconds > 2.5 && frame.at_seconds <= 3.0) before.push_back(frame.ms);
  }
  std::sort(before.begin(), before.end());
  std::vector<double> sorted;
  for (const Timed& frame : frames) sorted.push_back(frame.ms);
  std::sort(sorted.begin(), sorted.end());
  printf("  %4dx%-4d %zu frames: median %6.2f ms; the 30 frames before the start: median %6.2f ms;\n"
         "            music-start frame (clock %.3f s) %6.2f ms; longest %6.2f ms at clock %.3f s\n",
         width, height, frames.size(), sorted[sorted.size() / 2], before[before.size() / 2], start_frame_at,
         start_frame_ms, longest.ms, longest.at_seconds);

  FreeModule(music_module);  // stops the playback first
  music_module = nullptr;
  delete frame_timer;
  frame_timer = nullptr;
  OSMesaDestroyContext(context);
}

}  // namespace

int main() {
  setenv("LP_NUM_THREADS", "0", 0);
  std::vector<uint8_t> intro;
  if (!ReadFileBytes(SNOWFIELD_SONG_XM, &intro)) {
    printf("intro song not found at %s\n", SNOWFIELD_SONG_XM);
    return 1;
  }
  printf("Playback start with the pre-fill of the whole ring (fake wave-out; mixer path %s):\n",
         MixerPathName(ActiveMixerPath()));
  BenchPrefill("intro song", intro);
  BenchPrefill("stress song, 32 channels", BuildStressSong());
  printf("RenderFrame + glFinish in OSMesa (llvmpipe, LP_NUM_THREADS=%s), clock 2 s to 5 s at 60 frames per s,\n"
         "music started by the frame that passes 3 s:\n",
         getenv("LP_NUM_THREADS"));
  BenchFrames(800, 500, intro);
  BenchFrames(1920, 1080, intro);
  return 0;
}
