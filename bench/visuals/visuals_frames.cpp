// Renders the intro's looks at 800 x 500 with the real font and noise
// textures from the embedded resources and writes them as PNG files, for a
// person to look at: visuals_frames DIR. Scan lines on, as the intro starts.
#include <stdio.h>

#include <string>

#include "bench/visuals/visual_looks.h"
#include "shell/app_state.h"
#include "shell/frame_timer.h"
#include "tests/visuals/visual_scene.h"
#include "visuals/render_setup.h"

namespace {

bool Save(const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name + ".png";
  if (SaveFrame(ReadFrame(), path.c_str())) return true;
  fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: visuals_frames DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!OpenOffscreenGl(800, 500)) return 1;
  bool ok = true;
  const Look looks[] = {Look::BOOT, Look::STRIPES, Look::NOISE, Look::END};
  for (int i = 0; i < 5; ++i) {
    const Look look = i < 4 ? looks[i] : Look::NOISE;
    ResetVisuals(800, 500);
    delete frame_timer;  // the render set-up makes its own, and the textures
    InitRenderState();
    const double at = EnterLook(look);
    debug_overlay_on = i == 4 ? 1 : 0;
    RenderAt(at);
    ok = Save(dir, i < 4 ? LookName(look) : "debug") && ok;
  }
  CloseOffscreenGl();
  return ok ? 0 : 1;
}
