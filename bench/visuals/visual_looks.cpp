// Scenes for the four looks: boot screen before 1 s, stripes between 1 and
// 3 s, the noise after order 0's row 0, the end text after order 2's.
#include "bench/visuals/visual_looks.h"

#include "tests/support/fake_playback/fake_playback.h"
#include "tests/visuals/visual_scene.h"

const char* LookName(Look look) {
  switch (look) {
    case Look::BOOT: return "boot";
    case Look::STRIPES: return "stripes";
    case Look::NOISE: return "noise";
    case Look::END: return "end";
  }
  return "";
}

double EnterLook(Look look) {
  fake_playback.row = 7;  // no row 0 until asked for
  if (look == Look::BOOT) return 0.5;
  RenderAt(0.5);
  if (look == Look::STRIPES) return 2.0;
  fake_playback.order = 0;
  fake_playback.row = 0;
  RenderAt(3.5);
  // The flash's last frame comes after its end and still lifts the picture,
  // by more the later it comes: draw it before the look's own frames.
  RenderAt(3.5 + 0.5);
  if (look == Look::NOISE) return 9.0;  // the zoom is over too
  fake_playback.row = 1;
  RenderAt(11.9);
  fake_playback.order = 2;
  fake_playback.row = 0;
  RenderAt(12.0);
  return 13.0;  // still noise, fading, under the end text
}
