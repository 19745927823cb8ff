// The frame function over time: the start sequence, the triggers that follow
// the heard row and order, the ramps, and the statistics, with the clock and
// the playback position driven by the fakes and the pictures read back.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "shell/app_state.h"
#include "shell/frame_timer.h"
#include "shell/platform/platform.h"
#include "tests/support/fake_clock/fake_clock.h"
#include "tests/support/fake_playback/fake_playback.h"
#include "tests/visuals/frame_checks.h"
#include "tests/visuals/visual_scene.h"
#include "visuals/render_frame.h"
#include "visuals/text.h"
#include "visuals/timeline_state.h"

namespace {

constexpr int W = 800, H = 500;
const Rgb BOOT = Bytes(0.3125f, 0.25f, 0.375f);
const Rgb NOISE_BACKGROUND = Bytes(0.0625f, 0.0625f, 0.125f);
const Rgb END_BACKGROUND = Bytes(0.5f, 0.0f, 0.0f);
// A point inside the console window, clear of the boot text, and between the
// dark bands.
constexpr int PROBE_X = 600, PROBE_Y = 300;

void SaveForViewing(const Frame& frame, const char* name) {
  const std::string path = std::string(VISUALS_FRAME_DIR) + "/" + name + ".png";
  EXPECT_TRUE(SaveFrame(frame, path.c_str())) << path;
}

// Fog is never enabled, but every change of the background goes to it too.
void ExpectFogColour(float r, float g, float b) {
  GLfloat fog[4] = {};
  glGetFloatv(GL_FOG_COLOR, fog);
  EXPECT_EQ(fog[0], r);
  EXPECT_EQ(fog[1], g);
  EXPECT_EQ(fog[2], b);
  EXPECT_EQ(fog[3], 1.0f);
}

class Timeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(OpenOffscreenGl(W, H)); }
  static void TearDownTestSuite() { CloseOffscreenGl(); }
  void SetUp() override {
    ResetVisuals(W, H);
    final_overlay_on = 0;  // the raw picture, unless a test turns it on
  }

  // Starts the music at 3.5 s with order 0, row 0 heard at once.
  void StartAtOrderZero() {
    RenderAt(0.5);
    fake_playback.order = 0;
    fake_playback.row = 0;
    RenderAt(3.5);
  }
  // One row later, then row 0 of the given order at the given time.
  void EnterOrder(int order, double seconds) {
    fake_playback.row = 1;
    RenderAt(seconds - 0.02);
    fake_playback.order = order;
    fake_playback.row = 0;
    RenderAt(seconds);
  }
};

TEST_F(Timeline, FirstSecondShowsOnlyTheBootScreen) {
  final_overlay_on = 1;
  RenderAt(0.5);
  const Frame frame = ReadFrame();
  SaveForViewing(frame, "boot");
  EXPECT_EQ(timeline.loading_stripes_on, 0);
  EXPECT_EQ(fake_playback.start_calls, 0);
  // The interior shows the background under the scan lines.
  EXPECT_EQ(frame.At(PROBE_X, PROBE_Y), (Rgb{60, 48, 72}));  // x 0.75, even row
  EXPECT_EQ(frame.At(PROBE_X, PROBE_Y + 1), (Rgb{100, 80, 120}));  // x 1.25, odd row
  // The frame's top bar and a boot text glyph cell are drawn.
  EXPECT_EQ(frame.At(10, 10).g, 191);  // white x 0.75
}

TEST_F(Timeline, StripesRunFromOneToThreeSecondsInSplitRows) {
  fake_playback.heard = false;  // no order starts before the music is heard
  RenderAt(0.5);
  RenderAt(2.0);
  const Frame frame = ReadFrame();
  SaveForViewing(frame, "stripes");
  EXPECT_EQ(timeline.loading_stripes_on, 1);
  // Stripes 4 rows tall, each one colour or split once at a multiple of 16.
  for (int y = 240; y < 480; ++y) {
    for (int x = 400; x < 780; ++x) {
      ASSERT_NE(frame.At(x, y), BOOT) << x << "," << y;
      if (y % 4 != 0) {
        ASSERT_EQ(frame.At(x, y), frame.At(x, y - 1)) << x << "," << y;
      }
      if (x % 16 != 0) {
        ASSERT_EQ(frame.At(x, y), frame.At(x - 1, y)) << x << "," << y;
      }
    }
  }
  RenderAt(3.5);
  EXPECT_EQ(timeline.loading_stripes_on, 0);
  EXPECT_EQ(ReadFrame().At(PROBE_X, PROBE_Y), BOOT);
  EXPECT_EQ(fake_playback.start_calls, 1);
}

TEST_F(Timeline, AFrameJumpingPastThreeSecondsNeverShowsStripes) {
  RenderAt(0.5);
  fake_playback.heard = false;  // not heard yet: no trigger
  RenderAt(3.5);
  EXPECT_EQ(timeline.loading_stripes_on, 0);
  EXPECT_EQ(timeline.music_started, 1);
  EXPECT_EQ(ReadFrame().At(PROBE_X, PROBE_Y), BOOT);
  EXPECT_EQ(timeline.boot_screen_on, 1);
  RenderAt(4.0);
  RenderAt(5.0);
  EXPECT_EQ(fake_playback.start_calls, 1);
  EXPECT_EQ(fake_playback.started_module, music_module);
}

TEST_F(Timeline, OrderZeroTurnsTheBootScreenIntoTheNoiseLook) {
  UploadNoise(NoiseFixture::BLACK);
  StartAtOrderZero();
  EXPECT_EQ(timeline.boot_screen_on, 0);
  EXPECT_EQ(timeline.noise_layers_on, 1);
  EXPECT_EQ(timeline.noise_jitter_on, 1);
  EXPECT_EQ(timeline.dark_bands_on, 1);
  EXPECT_EQ(timeline.badge_on, 1);
  ExpectFogColour(0.0625f, 0.0625f, 0.125f);
  // The zoom's first frame has no angle; the flash starts at full white.
  EXPECT_EQ(timeline.field_of_view, 0.0f);
  EXPECT_EQ(ReadFrame().At(PROBE_X, PROBE_Y), (Rgb{255, 255, 255}));

  RenderAt(4.0);  // the flash's last frame
  RenderAt(4.5);  // the zoom opens again
  EXPECT_GT(timeline.field_of_view, 0.0f);
  EXPECT_LT(timeline.field_of_view, 80.0f);
  const Frame frame = ReadFrame();
  EXPECT_EQ(frame.At(PROBE_X, PROBE_Y), NOISE_BACKGROUND);
  EXPECT_EQ(frame.At(PROBE_X, 0), (Rgb{2, 2, 4}));  // the band's eighth
  // Where the boot text's first glyph was, the row is as bare as elsewhere.
  EXPECT_EQ(frame.At(12, 30), frame.At(PROBE_X, 30));
  RenderAt(3.5 + 3.7);  // past the zoom's 3.6 s: the last frame keeps its angle
  EXPECT_EQ(timeline.zoom_on, 0);
  RenderAt(3.5 + 3.8);
  EXPECT_EQ(timeline.field_of_view, 80.0f);
}

TEST_F(Timeline, RowFollowUpSkipsJumpsAndStartsEachOrderOnce) {
  struct Step {
    int order_heard;
    int row_heard;
    int row_kept;
    bool starts;  // an order starts: its trigger is applied
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"a jump from 5 to 8 keeps 5; row 0 of the same order starts it again",
       {{0, 0, 0, true}, {0, 1, 1, false}, {0, 2, 2, false}, {0, 3, 3, false}, {0, 4, 4, false},
        {0, 5, 5, false}, {0, 8, 5, false}, {0, 8, 5, false}, {0, 6, 6, false}, {0, 0, 0, true}}},
      {"the same row again starts nothing", {{0, 0, 0, true}, {0, 0, 0, false}, {0, 0, 0, false}}},
      {"the first position heard starts its order, whatever its row", {{0, 3, 3, true}, {0, 4, 4, false}}},
      // Frames longer than a row: row 0 of the next order falls between two.
      {"a new order heard past its row 0 starts at once",
       {{0, 0, 0, true}, {0, 2, 0, false}, {1, 1, 1, true}, {1, 3, 1, false}, {2, 2, 2, true}}},
      {"a row stuck at 0 by jumps does not hide the next order's row 0",
       {{0, 0, 0, true}, {0, 3, 0, false}, {0, 6, 0, false}, {1, 0, 0, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetVisuals(W, H);
    // The music starts unheard, so that each step's start is the position's.
    fake_playback.heard = false;
    RenderAt(0.5);
    RenderAt(3.5);
    fake_playback.heard = true;
    double now = 3.75;
    for (const Step& step : c.steps) {
      fake_playback.order = step.order_heard;
      fake_playback.row = step.row_heard;
      const float start_before = timeline.order_start_seconds;
      RenderAt(now);
      EXPECT_EQ(timeline.current_row, step.row_kept) << "at " << now;
      EXPECT_EQ(timeline.current_order, step.order_heard) << "at " << now;
      EXPECT_EQ(timeline.order_start_seconds != start_before, step.starts) << "at " << now;
      now += 0.25;
    }
  }
}

TEST_F(Timeline, AnOrderHeardPastItsRowZeroFiresItsTriggerAtOnce) {
  StartAtOrderZero();
  fake_playback.row = 1;
  RenderAt(9.0);
  fake_playback.order = 2;  // heard with row 1: its row 0 fell between frames
  RenderAt(9.5);
  EXPECT_EQ(timeline.current_order, 2);
  EXPECT_EQ(timeline.end_text_on, 1);
  EXPECT_EQ(timeline.fade_on, 1);
}

// The player thread crosses from order 1 to order 2 just after a frame has
// read the heard order. Read order by order and row by row, the frame would
// see order 1 with order 2's row 0 and fire order 1's flash and zoom again
// over what is about to be the end look; one read sees order 1 mid-way, and
// the next frame order 2.
TEST_F(Timeline, AnOrderCrossedWhileAFrameReadsIsNeverPairedWithTheNextOrdersRow) {
  StartAtOrderZero();
  RenderAt(9.0);
  EnterOrder(1, 10.0);
  fake_playback.row = 1;
  fake_playback.time_ms = 12000;
  RenderAt(14.0);
  ASSERT_EQ(timeline.flash_on, 0);
  ASSERT_EQ(timeline.zoom_on, 0);
  fake_playback.row = 2;
  fake_playback.crossing = true;
  fake_playback.crossing_order = 2;
  fake_playback.crossing_row = 0;
  fake_playback.crossing_time_ms = 12100;
  RenderAt(14.1);
  EXPECT_EQ(timeline.current_order, 1);
  EXPECT_EQ(timeline.current_row, 2);
  EXPECT_EQ(timeline.music_time_ms, 12000);
  EXPECT_EQ(timeline.flash_on, 0);
  EXPECT_EQ(timeline.zoom_on, 0);
  RenderAt(14.2);
  EXPECT_EQ(timeline.current_order, 2);
  EXPECT_EQ(timeline.end_text_on, 1);
}

// The music started at a later order (--order, or a watched song saved
// again): the playback starts there, and that order brings its own look on
// the scene the orders before it leave (the first order's flash long over):
// the last order its end look with no flash, an order between a flash.
TEST_F(Timeline, MusicStartedAtALaterOrderShowsThatOrdersLook) {
  const struct {
    int order;
    uint8_t flash, end_text;
  } cases[] = {{2, 0, 1}, {1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    ResetVisuals(W, H);
    final_overlay_on = 0;
    music_start_order = c.order;
    RenderAt(0.5);
    fake_playback.order = c.order;
    fake_playback.row = 0;
    RenderAt(3.5);
    EXPECT_EQ(fake_playback.started_order, c.order);
    EXPECT_EQ(timeline.current_order, c.order);
    EXPECT_EQ(timeline.boot_screen_on, 0);
    EXPECT_EQ(timeline.noise_layers_on, 1);
    EXPECT_EQ(timeline.badge_on, 1);
    EXPECT_EQ(timeline.flash_on, c.flash);
    EXPECT_EQ(timeline.zoom_on, c.flash);
    EXPECT_EQ(timeline.end_text_on, c.end_text);
    EXPECT_EQ(timeline.fade_on, c.end_text);
    if (c.end_text != 0) ExpectFogColour(0.5f, 0.0f, 0.0f);
  }
  music_start_order = 0;
}

// Until the device has played some of the music, the boot screen stays and
// no order starts, so order 0's look does not come before its sound.
TEST_F(Timeline, NothingIsFollowedBeforeTheMusicIsHeard) {
  RenderAt(0.5);
  fake_playback.heard = false;
  RenderAt(3.5);
  RenderAt(3.7);
  EXPECT_EQ(fake_playback.start_calls, 1);
  EXPECT_EQ(timeline.boot_screen_on, 1);
  EXPECT_EQ(timeline.current_order, -1);
  EXPECT_EQ(timeline.music_time_ms, 0);
  fake_playback.heard = true;
  RenderAt(3.9);
  EXPECT_EQ(timeline.boot_screen_on, 0);
  EXPECT_EQ(timeline.flash_on, 1);
  EXPECT_EQ(timeline.current_order, 0);
}

// A device that opened but never plays: the looks follow the queries' zeros
// a second after the music was started, as with no device at all.
TEST_F(Timeline, ADeviceThatNeverPlaysGetsItsLooksASecondLate) {
  RenderAt(0.5);
  fake_playback.heard = false;
  RenderAt(3.5);
  RenderAt(4.4);
  EXPECT_EQ(timeline.boot_screen_on, 1);
  RenderAt(4.6);
  EXPECT_EQ(timeline.boot_screen_on, 0);
  EXPECT_EQ(timeline.current_order, 0);
}

TEST_F(Timeline, OrderOneFlashesAndZoomsAgain) {
  StartAtOrderZero();
  RenderAt(9.0);
  EnterOrder(1, 10.0);
  EXPECT_EQ(timeline.flash_on, 1);
  EXPECT_EQ(timeline.zoom_on, 1);
  EXPECT_EQ(timeline.field_of_view, 0.0f);
  EXPECT_FLOAT_EQ(timeline.order_duration_ms, 6500.0f);  // row 0 at 3.5 s, then 10 s
}

TEST_F(Timeline, FlashIsDrawnOnceMorePastItsEnd) {
  UploadNoise(NoiseFixture::BLACK);
  StartAtOrderZero();
  RenderAt(3.5 + 0.15);  // p = pi / 6: level 0.5
  EXPECT_NEAR(ReadFrame().At(PROBE_X, PROBE_Y).r, 16 + 128, 1);
  RenderAt(3.5 + 0.6);  // p = 2 pi / 3, past the end: drawn with 1 - sin p
  EXPECT_EQ(timeline.flash_on, 0);
  EXPECT_NEAR(ReadFrame().At(PROBE_X, PROBE_Y).r, 16 + (1 - sin(2 * M_PI / 3)) * 255, 1);
  RenderAt(3.5 + 0.7);
  EXPECT_EQ(ReadFrame().At(PROBE_X, PROBE_Y), NOISE_BACKGROUND);
}

TEST_F(Timeline, OrderTwoShowsTheEndTextOnDarkRedWithStillFadingNoise) {
  UploadNoise(NoiseFixture::BLACK);
  StartAtOrderZero();
  EnterOrder(2, 12.0);
  EXPECT_EQ(timeline.end_text_on, 1);
  EXPECT_EQ(timeline.noise_jitter_on, 0);
  EXPECT_FLOAT_EQ(timeline.noise_gain, 0.025f);
  ExpectFogColour(0.5f, 0.0f, 0.0f);
  Frame frame = ReadFrame();
  EXPECT_EQ(frame.At(PROBE_X, PROBE_Y), END_BACKGROUND);
  // The end text's first glyph, 'a', centred at (340, 246): its cell's texel
  // added onto the background.
  const Rgb texel = ProbeFontTexel((97 % 16) * 8 + 4, (97 / 16) * 8 + 4);
  EXPECT_EQ(frame.At(340, 246), Add(END_BACKGROUND, texel));

  // From the next frame on the noise sits at the pen's whole pixels: two
  // frames at one moment are the same picture.
  UploadNoise(NoiseFixture::GRAIN);
  RenderAt(13.0);
  frame = ReadFrame();
  RenderAt(13.0);
  EXPECT_TRUE(FramesMatch(ReadFrame(), frame));
  final_overlay_on = 1;
  RenderAt(13.0);
  SaveForViewing(ReadFrame(), "end");

  RenderAt(12.0 + 3.7);  // the fade-out is over
  EXPECT_EQ(timeline.fade_on, 0);
  EXPECT_EQ(timeline.noise_level, 0.0f);
}

TEST_F(Timeline, JitteringNoiseDiffersFromFrameToFrame) {
  StartAtOrderZero();
  RenderAt(5.0);
  const Frame frame = ReadFrame();
  RenderAt(5.0);
  EXPECT_FALSE(FramesMatch(ReadFrame(), frame));
  final_overlay_on = 1;
  RenderAt(5.0);
  SaveForViewing(ReadFrame(), "noise");
}

TEST_F(Timeline, RestartAtOrderZeroBringsTheFirstLookBack) {
  UploadNoise(NoiseFixture::BLACK);
  StartAtOrderZero();
  EnterOrder(2, 12.0);
  EnterOrder(0, 20.0);
  RenderAt(20.5);  // the flash's last frame
  EXPECT_EQ(timeline.end_text_on, 0);
  EXPECT_EQ(timeline.noise_jitter_on, 1);
  EXPECT_FLOAT_EQ(timeline.noise_gain, 0.05f);
  EXPECT_FLOAT_EQ(timeline.fade_level, 1.0f);
  RenderAt(21.0);
  const Frame frame = ReadFrame();
  EXPECT_EQ(frame.At(PROBE_X, PROBE_Y), NOISE_BACKGROUND);
  EXPECT_EQ(frame.At(340, 246), NOISE_BACKGROUND);  // the end text is gone
}

// A full-screen toggle makes a new frame timer: the clock starts again from 0
// at the moment of the toggle.
void ToggleFullScreen() {
  delete frame_timer;
  frame_timer = CreateFrameTimer();
}

// A toggle in the middle of each ramp: the frame after it shows the ramp where
// the frame before left it (the frame across the toggle takes no time), every
// later frame stays inside the ramp's range, and the ramp ends when the rest
// of its length has run on the new clock.
TEST_F(Timeline, ARampRunningAtAFullScreenToggleGoesOnFromWhereItWas) {
  struct Case {
    const char* name;
    int order;  // whose row 0 starts the ramp
    double started, toggled, length;
    double frame;  // seconds between frames
    uint8_t TimelineState::*on;
    float low, high;  // the ramp's range
    float (*value)();
  };
  const Case cases[] = {
      {"zoom", 0, 3.5, 5.0, 3.6, 0.2, &TimelineState::zoom_on, 0.0f, 80.0f, [] { return timeline.field_of_view; }},
      {"fade-out", 2, 12.0, 13.0, 3.6, 0.2, &TimelineState::fade_on, 0.0f, 1.0f, [] { return timeline.fade_level; }},
      // On black noise the flash shows as the red of the picture.
      {"flash", 0, 3.5, 3.6, 0.45, 0.05, &TimelineState::flash_on, 16.0f, 255.0f,
       [] { return static_cast<float>(ReadFrame().At(PROBE_X, PROBE_Y).r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetVisuals(W, H);
    final_overlay_on = 0;
    UploadNoise(NoiseFixture::BLACK);
    StartAtOrderZero();
    if (c.order != 0) EnterOrder(c.order, c.started);
    RenderAt(c.toggled);
    const float before = c.value();
    ASSERT_EQ(timeline.*c.on, 1);
    ToggleFullScreen();
    RenderAt(c.toggled + c.frame);
    EXPECT_NEAR(c.value(), before, 1e-3f * c.high);
    const double ends = c.started + c.length + c.frame;
    for (double at = c.toggled + 2 * c.frame; at < ends + 2 * c.frame; at += c.frame) {
      RenderAt(at);
      const float value = c.value();
      EXPECT_GE(value, c.low) << "at " << at;
      EXPECT_LE(value, c.high) << "at " << at;
      if (at < ends - c.frame / 2 || at > ends + c.frame / 2) {
        EXPECT_EQ(timeline.*c.on, at < ends ? 1 : 0) << "at " << at;
      }
    }
  }
}

TEST_F(Timeline, OrderDurationSpansAFullScreenToggle) {
  StartAtOrderZero();
  RenderAt(6.0);
  ToggleFullScreen();
  RenderAt(6.1);
  EnterOrder(1, 8.0);
  // 2.5 s before the toggle and 2 s after it; the frame across it takes none.
  EXPECT_NEAR(timeline.order_duration_ms, 4400.0f, 1.0f);
}

TEST_F(Timeline, FrameRatesOutsideZeroToTheCeilingCountAsZero) {
  struct Case {
    double first, second;
    float second_fps;
  };
  for (const Case c : {Case{0.25, 0.5, 4.0f}, Case{0.25, 0.25, 0.0f}, Case{0.25, 0.2505, 0.0f},
                       Case{0.25, 0.125, 0.0f}}) {
    SCOPED_TRACE(c.second);
    ResetVisuals(W, H);
    RenderAt(c.first);  // the first interval, from 0: 4 per second
    EXPECT_FLOAT_EQ(timeline.fps, 4.0f);
    RenderAt(c.second);
    EXPECT_FLOAT_EQ(timeline.fps, c.second_fps);
    EXPECT_FLOAT_EQ(fps_min, c.second_fps < 4.0f ? c.second_fps : 4.0f);
    EXPECT_FLOAT_EQ(fps_max, 4.0f);
    EXPECT_FLOAT_EQ(timeline.fps_average, (4.0f + c.second_fps) / 2);
  }
  // A first frame at once is a zero interval.
  ResetVisuals(W, H);
  RenderAt(0.0);
  EXPECT_EQ(timeline.fps, 0.0f);
  EXPECT_EQ(fps_min, 0.0f);
}

TEST_F(Timeline, DebugOverlayShowsOnTheFrame) {
  debug_overlay_on = 1;
  final_overlay_on = 1;
  RenderAt(0.5);
  const Frame frame = ReadFrame();
  SaveForViewing(frame, "debug");
  EXPECT_NE(frame.At(PROBE_X, PROBE_Y), frame.At(12, 14 + 16 * 3));
}

TEST_F(Timeline, MissingFrameTimerReadsAsTimeZero) {
  delete frame_timer;
  frame_timer = nullptr;
  EXPECT_EQ(RenderFrame(), 1);
  EXPECT_EQ(timeline.now_seconds, 0.0f);
  EXPECT_EQ(ReadFrame().At(PROBE_X, PROBE_Y), BOOT);
}

// Priming the passes when a context is made (at the start, and again in the
// end look, as after a full-screen toggle) draws nothing that stays and
// changes no state a frame reads: every frame of the show is the same as
// without it, the random stripes and jittered noise included.
TEST_F(Timeline, PrimingTheDrawPathsChangesNoFrame) {
  auto show = [this](bool prime) {
    ResetVisuals(W, H);
    std::vector<Frame> frames;
    if (prime) PrimeDrawPaths();
    for (double seconds : {0.5, 1.5, 2.5}) {
      RenderAt(seconds);
      frames.push_back(ReadFrame());
    }
    fake_playback.order = 0;
    fake_playback.row = 0;
    for (double seconds : {3.5, 3.6, 4.0}) {
      RenderAt(seconds);
      frames.push_back(ReadFrame());
    }
    EnterOrder(1, 12.0);
    frames.push_back(ReadFrame());
    EnterOrder(2, 20.0);
    frames.push_back(ReadFrame());
    if (prime) PrimeDrawPaths();
    debug_overlay_on = 1;
    for (double seconds : {20.1, 21.0}) {
      RenderAt(seconds);
      frames.push_back(ReadFrame());
    }
    return frames;
  };
  const std::vector<Frame> plain = show(false);
  const std::vector<Frame> primed = show(true);
  ASSERT_EQ(plain.size(), primed.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CountDiffering(plain[i], primed[i]), 0);
  }
}

}  // namespace
