// Frames per second of RenderFrame in Mesa's offscreen context, for each look
// at the windowed and a full-HD render size. Prints figures; never fails on a
// time. Each frame ends with glFinish, as a buffer swap would wait for it.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>

#include "bench/visuals/visual_looks.h"
#include "shell/platform/platform.h"
#include "tests/visuals/visual_scene.h"
#include "visuals/render_frame.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? atoi(argv[1]) : 60;
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{800, 500}, {1920, 1080}};
  const Look looks[] = {Look::BOOT, Look::STRIPES, Look::NOISE, Look::END};
  printf("RenderFrame in OSMesa (llvmpipe), LP_NUM_THREADS=%s, %d frames each\n",
         getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "0", frames);
  printf("%-10s %-8s %10s %12s\n", "size", "look", "fps", "ms/frame");
  for (const Size size : sizes) {
    if (!OpenOffscreenGl(size.width, size.height)) {
      printf("no offscreen context\n");
      return 1;
    }
    for (const Look look : looks) {
      ResetVisuals(size.width, size.height);
      const double at = EnterLook(look);
      RenderAt(at);  // warm-up
      glFinish();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; ++i) {
        RenderAt(at + i * 1e-4);
        glFinish();
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      char label[32];
      snprintf(label, sizeof(label), "%dx%d", size.width, size.height);
      printf("%-10s %-8s %10.1f %12.2f\n", label, LookName(look), frames / seconds,
             1000.0 * seconds / frames);
    }
    CloseOffscreenGl();
  }
  return 0;
}
