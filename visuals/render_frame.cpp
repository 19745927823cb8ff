// RenderFrame: clock and statistics, the start sequence, the music position as
// heard with its triggers, the sine ramps, and the passes in their fixed order.
// Main thread, GL context current. Reads frame_timer and the position queries;
// starts the player once.
#include "visuals/render_frame.h"

#include <math.h>

#include "audio/output_stream.h"
#include "audio/playback_queries.h"
#include "replayer/module.h"
#include "shell/app_state.h"
#include "shell/frame_timer.h"
#include "shell/platform/platform.h"
#include "visuals/console.h"
#include "visuals/debug_overlay.h"
#include "visuals/layout.h"
#include "visuals/noise_passes.h"
#include "visuals/random.h"
#include "visuals/render_setup.h"
#include "visuals/text.h"
#include "visuals/timeline_looks.h"
#include "visuals/timeline_state.h"

int frame_count = 0;
float fps_sum = 0.0f;
float fps_min = 32768.0f;
float fps_max = 0.0f;

namespace {

void SetBackground(float red, float green, float blue) {
  TimelineState& t = timeline;
  t.clear_colour[0] = t.fog_colour[0] = red;
  t.clear_colour[1] = t.fog_colour[1] = green;
  t.clear_colour[2] = t.fog_colour[2] = blue;
  glFogfv(GL_FOG_COLOR, t.fog_colour);
}

// What each look brings when its order's row 0 is heard.
void ApplyLook(OrderLook look) {
  TimelineState& t = timeline;
  if (look == LOOK_START) {
    t.dark_bands_on = 1;
    t.badge_on = 1;
    t.boot_screen_on = 0;
    t.noise_layers_on = 1;
    t.noise_gain = 0.05f;
    t.noise_jitter_on = 1;
    t.end_text_on = 0;
    StartZoom();
    StartFlash();
    t.fade_on = 0;
    t.fade_level = 1.0f;
    SetBackground(0.0625f, 0.0625f, 0.125f);
  } else if (look == LOOK_FLASH) {
    StartZoom();
    StartFlash();
    t.fade_on = 0;
    t.fade_level = 1.0f;
  } else if (look == LOOK_END) {
    t.noise_gain = 0.025f;
    t.noise_jitter_on = 0;
    t.end_text_on = 1;
    StartFadeOut();
    SetBackground(0.5f, 0.0f, 0.0f);
  }
}

void UpdateStatistics() {
  TimelineState& t = timeline;
  float fps = 1.0f / (t.now_seconds - t.prev_seconds);
  if (fps < 0.0f || isnan(fps)) fps = 0.0f;
  if (fps > FPS_CEILING) fps = 0.0f;  // also a zero interval
  t.fps = fps;
  fps_sum += fps;
  t.fps_average = fps_sum / static_cast<float>(frame_count);
  if (fps < fps_min) fps_min = fps;
  if (fps > fps_max) fps_max = fps;
}

// Stripes from 1 s; at 3 s they stop and the player starts. A frame that
// jumps past 3 s switches the stripes on and off before they are drawn.
void RunStartSequence() {
  TimelineState& t = timeline;
  if (music_restart_requested != 0) {
    // Another song: it starts now and its first order brings the first look.
    music_restart_requested = 0;
    t.music_started = 0;
    t.current_order = -1;
    t.current_row = -1;
    t.previous_row = -1;
  }
  if (t.music_started) return;
  if (t.now_seconds > STRIPES_START_SECONDS) t.loading_stripes_on = 1;
  if (t.now_seconds > MUSIC_START_SECONDS) {
    t.loading_stripes_on = 0;
    t.music_started = 1;
    StartPlaybackAt(music_module, music_start_order);
    t.order_start_seconds = t.now_seconds;
  }
}

void StartHeardOrder(int order) {
  TimelineState& t = timeline;
  t.order_duration_ms = (t.now_seconds - t.order_start_seconds) * 1000.0f;
  t.order_start_seconds = t.now_seconds;
  int previous_order = t.current_order;
  t.current_order = order;
  const int song_length = music_module != nullptr ? music_module->song_length : 0;
  if (previous_order < 0 && order > 0) {
    // The music started at a later order (--order, or a song saved again
    // while watched): the scene as the orders before it left it, the first
    // order's ramps long over, and then this order's own look.
    ApplyLook(LOOK_START);
    t.flash_on = 0;
    t.zoom_on = 0;
    previous_order = order - 1;
  }
  ApplyLook(LookForOrder(order, previous_order, song_length));
}

// A device that opened but never plays still gets its looks, from the
// queries' zeros, this long after the music was started.
constexpr float HEARD_WAIT_SECONDS = 1.0f;

// Nothing is followed until the device has played some of the music, so the
// first order's look does not come before its sound. A heard order other
// than the last one taken starts at once, whatever its row: a frame longer
// than a row (82 ms, a slow software renderer in full screen) can fall
// across row 0, and the order would otherwise pass unseen. Order, row and
// time come from one read of the heard entry, so the row is always the
// order's own. Within an order, a row that jumps ahead by more than one is
// not taken: the old row stays, and a row back to 0 in the same order (a
// song that loops on itself) starts it again.
void FollowMusicPosition() {
  TimelineState& t = timeline;
  if (!t.music_started) return;
  // Until the first order starts, order_start_seconds is the music's start.
  if (t.current_order < 0 && !IsPlaybackHeard(music_module) &&
      t.now_seconds - t.order_start_seconds < HEARD_WAIT_SECONDS) {
    return;
  }
  const PlaybackPosition heard = GetPlaybackPosition(music_module);
  t.music_time_ms = heard.time_ms;
  t.previous_row = t.current_row;
  const int heard_order = heard.order;
  t.current_row = heard.row;
  if (heard_order != t.current_order) {
    StartHeardOrder(heard_order);
    return;
  }
  if (t.current_row > t.previous_row + 1) t.current_row = t.previous_row;
  if (t.current_row == t.previous_row || t.current_row != 0) return;
  StartHeardOrder(heard_order);
}

// The ramps' phases are floats and take the single-precision sine, so every
// ramp value is formed in float like the rest of the frame's clock.
void StepFade() {
  TimelineState& t = timeline;
  if (!t.fade_on) return;
  const float p = (t.scene_clock - t.fade_start) * 0.25f;
  t.fade_level = 1.0f - sinf(p);
  if (p > RAMP_END) {
    t.fade_level = 0.0f;
    t.fade_on = 0;
  }
}

// The zoom's last frame keeps its angle; the next frame is back at the base.
void StepZoom() {
  TimelineState& t = timeline;
  t.field_of_view = BASE_FIELD_OF_VIEW;
  if (!t.zoom_on) return;
  const float p = (t.scene_clock - t.zoom_start) * 0.25f;
  // This form, not 80 * sin p, is the one whose float rounding the ramp shows.
  t.field_of_view = sinf(p) * BASE_FIELD_OF_VIEW - BASE_FIELD_OF_VIEW + BASE_FIELD_OF_VIEW;
  if (p > RAMP_END) t.zoom_on = 0;
}

// A full-screen toggle makes a new frame timer, so the clock goes back to
// about 0. The running ramps and the order's start move back with it: the
// frame across the toggle takes no time, and each ramp goes on from the phase
// it had and ends when the rest of its length has run.
void FollowClockRestart(float previous_clock) {
  TimelineState& t = timeline;
  if (t.now_seconds >= t.prev_seconds) return;
  const float clock_shift = t.scene_clock - previous_clock;
  t.flash_start += clock_shift;
  t.zoom_start += clock_shift;
  t.fade_start += clock_shift;
  t.order_start_seconds += t.now_seconds - t.prev_seconds;
}

// The passes in their fixed order, each where its look is on.
void DrawPasses() {
  TimelineState& t = timeline;
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);

  SetPerspective(display_width, display_height);
  if (t.noise_layers_on) DrawNoiseLayers();

  SetOrtho(display_width, display_height);
  glBindTexture(GL_TEXTURE_2D, FONT_TEXTURE);
  if (t.dark_bands_on) DrawDarkBands();
  if (t.end_text_on) DrawEndText();
  if (t.loading_stripes_on) DrawLoadingStripes();
  if (t.boot_screen_on) {
    DrawConsoleFrame();
    DrawBootText();
  }
  if (t.flash_on) {
    const float p = (t.scene_clock - t.flash_start) * 2.0f;
    if (p > RAMP_END) t.flash_on = 0;
    DrawFlash(1.0f - sinf(p));  // once more past the end, just above 0
  }
  if (t.badge_on) DrawBadge();
  if (debug_overlay_on) DrawDebugOverlay();
  if (final_overlay_on) DrawScanlines();
}

}  // namespace

// A missing frame timer (its allocation failed) reads as time 0.
int RenderFrame() {
  TimelineState& t = timeline;
  frame_count += 1;
  float total_seconds = 0.0f;
  if (frame_timer != nullptr) {
    frame_timer->Update();
    total_seconds = frame_timer->total_seconds;
  }
  t.prev_seconds = t.now_seconds;
  t.now_seconds = total_seconds;
  const float previous_clock = t.scene_clock;
  t.scene_clock = t.now_seconds * 100.0f * 3.1415927f / 180.0f;
  FollowClockRestart(previous_clock);
  UpdateStatistics();
  RunStartSequence();
  FollowMusicPosition();
  StepFade();

  glClearColor(t.clear_colour[0], t.clear_colour[1], t.clear_colour[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  StepZoom();
  DrawPasses();
  return 1;
}

// The GL state of every pass is first met here, with all of them on, so a
// driver that builds a shader for each new state (the browser's GL 1.1
// emulation does) builds them before the first frame and not in the frame
// where a look first shows: the first flash came a shader build late, 13 ms
// in an idle browser, up to 90 ms in a busy one. Everything the passes change
// outside GL is put back, and what they drew is cleared.
void PrimeDrawPaths() {
  TimelineState& t = timeline;
  const TimelineState saved_timeline = t;
  const TextState saved_text = text_state;
  const uint32_t saved_random = random_state;
  const uint8_t saved_debug_overlay = debug_overlay_on;
  const uint8_t saved_final_overlay = final_overlay_on;

  t.noise_layers_on = t.dark_bands_on = t.end_text_on = t.loading_stripes_on = 1;
  t.boot_screen_on = t.flash_on = t.badge_on = 1;
  t.flash_start = t.scene_clock;
  debug_overlay_on = final_overlay_on = 1;
  DrawPasses();

  t = saved_timeline;
  text_state = saved_text;
  random_state = saved_random;
  debug_overlay_on = saved_debug_overlay;
  final_overlay_on = saved_final_overlay;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
