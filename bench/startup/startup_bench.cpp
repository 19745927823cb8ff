// Prints how long the intro takes from the start of its main routine's work
// to its first shown frame, the frame that starts the music (it opens the
// audio device and mixes the two-second ring ahead on the main thread) and
// the longest of the other frames over 5 s. Runs the real
// shell code over the real SDL platform, windowed, without the question; needs
// a display (xvfb-run -a).
#include <stdio.h>
#include <time.h>

#include "audio/output_stream.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"
#include "shell/app_state.h"
#include "shell/display_window.h"
#include "shell/memory_stream.h"
#include "shell/resource_ids.h"
#include "visuals/render_frame.h"

namespace {

double NowSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

}  // namespace

int main() {
  double start = NowSeconds();
  is_fullscreen = 0;
  if (CreateDisplayWindow("startup bench") == 0) {
    fprintf(stderr, "startup_bench: no display window (run it under xvfb-run -a)\n");
    return 1;
  }
  double window_ready = NowSeconds();
  RegisterStreamCallbacks(StreamOpen, StreamClose, StreamRead, StreamSeek, StreamTell);
  music_module = LoadModule(MAKEINTRESOURCEA(RES_MUSIC_MODULE), nullptr);
  double song_loaded = NowSeconds();
  RenderFrame();
  SwapBuffers(device_context);
  double first_frame = NowSeconds();
  printf("window and GL context   %7.1f ms\n", (window_ready - start) * 1000.0);
  printf("song loaded             %7.1f ms\n", (song_loaded - window_ready) * 1000.0);
  printf("start to first frame    %7.1f ms\n", (first_frame - start) * 1000.0);

  double longest = 0.0, longest_at = 0.0, sum = 0.0;
  double music_start_frame = 0.0, music_start_at = 0.0;
  int frames = 0;
  double previous = first_frame;
  while (previous - first_frame < 5.0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    RenderFrame();
    SwapBuffers(device_context);
    double now = NowSeconds();
    double frame = now - previous;
    if (playing_module != nullptr && music_start_at == 0.0) {
      music_start_frame = frame;
      music_start_at = now - first_frame;
    } else if (frame > longest) {
      longest = frame;
      longest_at = now - first_frame;
    }
    sum += frame;
    ++frames;
    previous = now;
  }
  printf("frames in 5 s           %7d (mean %.1f ms)\n", frames, sum / frames * 1000.0);
  if (music_start_at > 0.0) {
    printf("music-start frame       %7.1f ms, ending %.2f s after the first frame\n",
           music_start_frame * 1000.0, music_start_at);
  } else {
    printf("music-start frame       the music did not start (no audio device?)\n");
  }
  printf("longest other frame     %7.1f ms, ending %.2f s after the first frame\n",
         longest * 1000.0, longest_at);
  FreeModule(music_module);
  DestroyDisplayWindow();
  return 0;
}
