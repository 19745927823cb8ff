// A fresh shell on a fresh fake platform for every test. Main thread.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include "replayer/module.h"
#include "shell/app_main.h"
#include "shell/app_state.h"
#include "shell/display_window.h"
#include "shell/frame_timer.h"
#include "tests/shell/fake_visuals.h"
#include "tests/support/fake_clock/fake_clock.h"
#include "tests/support/fake_platform_window/fake_platform_window.h"

// Puts the shell's globals and both fakes into one known state before each test, and frees
// afterwards what the test left behind. The globals outlive a test, so one that tests change has
// to be reset here. ExpectNothingLeft checks the handles and the live counts together, which
// catches a handle cleared without its object being released.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeWindowPlatform();
    fake_visuals = FakeVisuals{};
    memset(KeyState, 0, sizeof(KeyState));
    memset(key_pressed, 0, sizeof(key_pressed));
    is_active = 1;
    is_fullscreen = 1;
    quit_requested = 0;
    polygon_fill = 1;
    debug_overlay_on = 0;
    final_overlay_on = 1;
    instance_handle = nullptr;
    window_handle = nullptr;
    device_context = nullptr;
    render_context = nullptr;
    SetFakeSeconds(0.0);
  }

  void TearDown() override {
    if (music_module != nullptr) FreeModule(music_module);
    // SetUp does not reset music_module or frame_timer, so the next test relies on both being null
    // from here.
    music_module = nullptr;
    if (frame_timer != nullptr) delete frame_timer;
    frame_timer = nullptr;
    ResetFakeWindowPlatform();
  }

  // Nothing of a display window is left, in the shell or on the platform.
  void ExpectNothingLeft(bool class_stays = false) {
    EXPECT_EQ(window_handle, nullptr);
    EXPECT_EQ(device_context, nullptr);
    EXPECT_EQ(render_context, nullptr);
    EXPECT_EQ(frame_timer, nullptr);
    EXPECT_EQ(fake_window.live_windows, 0);
    EXPECT_EQ(fake_window.live_device_contexts, 0);
    EXPECT_EQ(fake_window.live_contexts, 0);
    EXPECT_EQ(fake_window.live_classes, class_stays ? 1 : 0);
    EXPECT_EQ(fake_window.cursor_count, 0);
  }
};
