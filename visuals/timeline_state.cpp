// The frame function's state with its initial values, seeded before the
// program's main routine runs. Main thread only.
#include "visuals/timeline_state.h"

const float MUSIC_START_SECONDS = STRIPES_START_SECONDS + 2.0f;

TimelineState timeline;

void StartFlash() {
  timeline.flash_on = 1;
  timeline.flash_start = timeline.scene_clock;
}

void StartZoom() {
  timeline.zoom_on = 1;
  timeline.zoom_start = timeline.scene_clock;
}

void StartFadeOut() {
  timeline.fade_on = 1;
  timeline.fade_start = timeline.scene_clock;
}
