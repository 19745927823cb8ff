// The frame function's state: clock, statistics, the music position as last
// seen, the scene flags that pick the passes, the sine ramps and the colours.
// Main thread only. It lives for the whole run; a new frame timer after a
// full-screen toggle restarts the clock but keeps everything here, with the
// ramps' and the order's starts moved back as far as the clock went.
#pragma once

#include <stdint.h>

#include "visuals/layout.h"

constexpr float FPS_CEILING = 1000.0f;
constexpr float RAMP_END = 1.5707964f;  // pi / 2

extern const float MUSIC_START_SECONDS;  // the stripes' start plus two seconds

struct TimelineState {
  float now_seconds = 0;  // frame timer's total_seconds this frame
  float prev_seconds = 0;
  float scene_clock = 0;  // now_seconds at 100 degrees per second, in radians
  float fps = 0;
  float fps_average = 0;

  uint8_t music_started = 0;
  int current_order = -1;
  int current_row = -1;
  int previous_row = -1;
  int music_time_ms = 0;
  float order_start_seconds = 0;
  float order_duration_ms = 0;  // between the last two row-0 events

  // Every change of the background also sets the fog to the same colour.
  float clear_colour[3] = {0, 0, 0};
  float fog_colour[4] = {0, 0, 0, 1.0f};
  float field_of_view = BASE_FIELD_OF_VIEW;

  uint8_t boot_screen_on = 1;
  uint8_t loading_stripes_on = 0;
  uint8_t noise_layers_on = 0;
  uint8_t noise_jitter_on = 1;
  uint8_t dark_bands_on = 0;
  uint8_t badge_on = 0;
  uint8_t end_text_on = 0;
  uint8_t flash_on = 0;
  uint8_t zoom_on = 0;
  uint8_t fade_on = 0;

  // Ramp starts are scene_clock values.
  float flash_start = 0;
  float zoom_start = 0;
  float fade_start = 0;
  float fade_level = 0;
  float noise_gain = 0;
  float noise_level = 0;  // noise_gain * fade_level, for the noise layers
};

extern TimelineState timeline;

void StartFlash();
void StartZoom();
void StartFadeOut();
