// The main routine and window procedure on the fake platform: the start-up
// question, idle passes with drawing and swapping, the key actions and their
// order, minimising, closing, the exit code and the failed full-screen toggle.
#include <GL/gl.h>

#include <algorithm>

#include "tests/shell/shell_fixture.h"
#include "visuals/render_frame.h"

namespace {

using AppMainTest = ShellTest;

int RunAppMain() { return AppMain(nullptr, nullptr, nullptr, SW_SHOW); }

GLint FrontPolygonMode() {
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  return modes[0];
}

TEST_F(AppMainTest, AsksForFullScreenAndAnswerDecidesTheMode) {
  struct Case {
    int answer;
    int width;
  };
  for (Case row : {Case{IDNO, 800}, Case{IDYES, 1920}}) {
    ResetFakeWindowPlatform();
    fake_window.answers = {row.answer};
    ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
    ScriptIdle();
    EXPECT_EQ(RunAppMain(), 0);
    const FakeMessageBox& question = fake_window.message_boxes.at(0);
    EXPECT_EQ(question.text, "fullscreen mode?");
    EXPECT_EQ(question.caption, "Mandrel 2718 - snowfield cracktro");
    EXPECT_EQ(question.type, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(fake_window.created_windows.at(0).title, "Mandrel 2718 - snowfield cracktro");
    EXPECT_EQ(display_width, row.width);
  }
}

TEST_F(AppMainTest, EscapeFrameIsDrawnButNotSwappedAndKeysStillAct) {
  fake_window.answers = {IDNO};
  ScriptIdle();  // one ordinary pass: drawn and swapped
  ScriptMessage(WM_KEYDOWN, VK_F1);
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_EQ(fake_visuals.frames_drawn, 2);
  EXPECT_EQ(fake_window.swap_count, 1);
  EXPECT_EQ(debug_overlay_on, 1);
  EXPECT_EQ(KeyState[VK_ESCAPE], 1);  // the one key that is not cleared
  EXPECT_TRUE(fake_window.script.empty());
  // The song goes first, then the window.
  EXPECT_EQ(music_module, nullptr);
  EXPECT_GT(FindFakeCall("DestroyWindow"), FindFakeCall("RenderFrame"));
  ExpectNothingLeft();
}

TEST_F(AppMainTest, IdlePassDrawsWhileActiveSwapsUnlessEndingAndAlwaysRunsTheKeys) {
  struct Case {
    const char* name;
    bool minimised;
    int frame_result;
    bool escape;
    int drawn;
    int swapped;
    int exit_code;  // the script's own WM_QUIT when the pass did not end the loop
  };
  const Case cases[] = {
      {"frame function ends the loop", false, 0, false, 1, 0, 0},
      {"frame function and Escape", false, 0, true, 1, 0, 0},
      {"minimised with Escape", true, 1, true, 0, 0, 0},
      {"minimised: no frame, so its result cannot end", true, 0, false, 0, 1,
       static_cast<int>(SCRIPT_EXHAUSTED_EXIT_CODE)},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ResetFakeWindowPlatform();
    fake_visuals = FakeVisuals{};
    fake_visuals.frame_result = row.frame_result;
    memset(KeyState, 0, sizeof(KeyState));
    memset(key_pressed, 0, sizeof(key_pressed));
    is_active = 1;
    debug_overlay_on = 0;
    fake_window.answers = {IDNO};
    if (row.minimised) ScriptMessage(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1));
    ScriptMessage(WM_KEYDOWN, VK_F1);
    if (row.escape) ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
    ScriptIdle();
    EXPECT_EQ(RunAppMain(), row.exit_code);
    EXPECT_EQ(fake_visuals.frames_drawn, row.drawn);
    EXPECT_EQ(fake_window.swap_count, row.swapped);
    EXPECT_EQ(debug_overlay_on, 1);  // the keys act on the pass that ends the loop too
    ExpectNothingLeft();
  }
}

TEST_F(AppMainTest, LoadsTheEmbeddedSongAndReleasesItAtTheEnd) {
  fake_window.answers = {IDNO};
  bool song_loaded = false;
  fake_window.idle_hook = [&](int) { song_loaded = music_module != nullptr; };
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_TRUE(song_loaded);
  EXPECT_EQ(music_module, nullptr);
}

TEST_F(AppMainTest, CloseBoxEndsThroughQuitWithExitCodeZero) {
  fake_window.answers = {IDNO};
  ScriptIdle();
  ScriptMessage(WM_CLOSE);
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_NE(FindFakeCall("PostQuitMessage(0)"), -1);
  EXPECT_EQ(fake_window.swap_count, 1);
  ExpectNothingLeft();
}

TEST_F(AppMainTest, ExitCodeIsTheQuitMessagesWParam) {
  fake_window.answers = {IDNO};
  ScriptMessage(WM_QUIT, 5);
  EXPECT_EQ(RunAppMain(), 5);
}

TEST_F(AppMainTest, KeyActionsRunInOrderOncePerKeyDown) {
  fake_window.answers = {IDNO};
  // All five in one pass, in reverse order: F2 must reach the context that
  // the full-screen toggle made, and Return must act after it.
  ScriptMessage(WM_KEYDOWN, VK_RETURN);
  ScriptMessage(WM_KEYDOWN, VK_F3);
  ScriptMessage(WM_KEYDOWN, VK_F2);
  ScriptMessage(WM_KEYDOWN, VK_F1);
  ScriptMessage(WM_KEYDOWN, VK_SPACE);
  ScriptIdle();
  ScriptIdle();  // nothing is held any more: nothing toggles again
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  fps_sum = 3.0f;
  GLint mode_after_pass = 0;
  int frames_after_pass = -1;
  float fps_sum_after_pass = -1.0f;
  fake_window.idle_hook = [&](int pass) {
    if (pass != 2) return;
    mode_after_pass = FrontPolygonMode();
    frames_after_pass = frame_count;
    fps_sum_after_pass = fps_sum;
  };
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_EQ(fake_window.created_windows.size(), 2u);
  EXPECT_EQ(fake_window.created_windows[1].style & WS_POPUP, static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(mode_after_pass, GL_LINE);
  EXPECT_EQ(frames_after_pass, 0);
  EXPECT_EQ(fps_sum_after_pass, 0.0f);
  EXPECT_EQ(is_fullscreen, 1);
  EXPECT_EQ(debug_overlay_on, 1);
  EXPECT_EQ(polygon_fill, 0);
  EXPECT_EQ(final_overlay_on, 0);
  for (int key : {VK_SPACE, VK_F1, VK_F2, VK_F3, VK_RETURN}) EXPECT_EQ(KeyState[key], 0) << key;
}

// Keys as a person presses them: on slow frames a 50 ms tap's release comes
// before the next idle pass; a held key gives one press, and auto-repeat
// more; releases of keys held across the full-screen toggle go to the window
// it destroyed.
TEST_F(AppMainTest, TapBetweenTwoPassesActsOnceAndAHeldKeyOncePerKeyDown) {
  struct Case {
    const char* name;
    int key_downs;  // the first a press, the rest auto-repeat
    bool released_before_pass;
    int toggles;
  };
  const Case cases[] = {
      {"tap within one frame", 1, true, 1},
      {"held over three passes", 1, false, 1},
      {"held with two repeats", 3, false, 3},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ResetFakeWindowPlatform();
    memset(KeyState, 0, sizeof(KeyState));
    memset(key_pressed, 0, sizeof(key_pressed));
    debug_overlay_on = 0;
    fake_window.answers = {IDNO};
    std::vector<int> overlay_after_pass;
    fake_window.idle_hook = [&](int pass) {
      if (pass > 1) overlay_after_pass.push_back(debug_overlay_on);
    };
    for (int i = 0; i < row.key_downs; ++i) {
      ScriptMessage(WM_KEYDOWN, VK_F1, i == 0 ? 1 : 0x40000001);
      if (row.released_before_pass) ScriptMessage(WM_KEYUP, VK_F1, 0xC0000001);
      ScriptIdle();
    }
    ScriptIdle(2);  // held or not, nothing more arrives: nothing acts again
    ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
    ScriptMessage(WM_KEYUP, VK_ESCAPE);  // a tap quits too
    ScriptIdle();
    EXPECT_EQ(RunAppMain(), 0);
    int toggles = 0;
    int last = 0;
    for (int value : overlay_after_pass) {
      if (value != last) ++toggles;
      last = value;
    }
    EXPECT_EQ(toggles, row.toggles);
    EXPECT_TRUE(fake_window.script.empty());  // Escape ended it, not the script
  }
}

TEST_F(AppMainTest, KeysHeldAcrossTheToggleAreNotLeftDown) {
  fake_window.answers = {IDNO};
  debug_overlay_on = 0;
  ScriptMessage(WM_KEYDOWN, VK_F1);  // acts in this pass, then stays held
  ScriptIdle();
  // Space held 0.3 s: its release, and F1's, reach the window the toggle
  // destroyed, so the new one never sees them.
  ScriptMessage(WM_KEYDOWN, VK_SPACE);
  ScriptMessage(WM_KEYDOWN, VK_F3);  // pressed in the same pass: still acts
  ScriptIdle();
  int space_after = -1;
  int f1_after = -1;
  std::vector<int> overlay_at_pass;
  fake_window.idle_hook = [&](int pass) {
    overlay_at_pass.push_back(debug_overlay_on);
    if (pass != 3) return;
    space_after = KeyState[VK_SPACE];
    f1_after = KeyState[VK_F1];
  };
  ScriptIdle(3);
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_EQ(fake_window.created_windows.size(), 2u);  // one toggle, no loop
  EXPECT_EQ(space_after, 0);
  EXPECT_EQ(f1_after, 0);
  // F1, never released, acted once (the hook runs before a pass acts): not
  // again on the new window.
  EXPECT_EQ(overlay_at_pass, (std::vector<int>{0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(final_overlay_on, 0);
  EXPECT_EQ(is_fullscreen, 1);
}

TEST_F(AppMainTest, ToggleAndBackHidesTheCursorOnlyWhileFullScreenAndRestoresTheMode) {
  fake_window.answers = {IDNO};
  std::vector<int> cursor_counts;
  std::vector<int> restores;
  fake_window.idle_hook = [&](int pass) {
    if (pass == 1) return;
    cursor_counts.push_back(fake_window.cursor_count);
    restores.push_back(static_cast<int>(
        std::count(fake_window.calls.begin(), fake_window.calls.end(), "ChangeDisplaySettingsA(NULL)")));
  };
  ScriptMessage(WM_KEYDOWN, VK_SPACE);
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_SPACE);
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_EQ(cursor_counts, (std::vector<int>{-1, 0}));
  EXPECT_EQ(restores, (std::vector<int>{0, 1}));  // only on leaving full screen
  ASSERT_EQ(fake_window.display_modes.size(), 1u);
  EXPECT_EQ(is_fullscreen, 0);
  ExpectNothingLeft();
}

TEST_F(AppMainTest, OutlinesSurviveNoToggleButTheirFlagDoes) {
  fake_window.answers = {IDNO};
  std::vector<GLint> modes;
  // Each hook sees what the pass before it left.
  fake_window.idle_hook = [&](int pass) {
    if (pass > 1) modes.push_back(FrontPolygonMode());
  };
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_F2);
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_F2);
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_F2);
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_SPACE);  // the new context starts filled
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_F2);  // polygon_fill was 0: now 1, still filled
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_EQ(modes, (std::vector<GLint>{GL_FILL, GL_LINE, GL_FILL, GL_LINE, GL_FILL, GL_FILL}));
  EXPECT_EQ(polygon_fill, 1);
}

TEST_F(AppMainTest, MinimisedWindowSwapsWithoutDrawingAndKeysStillAct) {
  fake_window.answers = {IDNO};
  ScriptMessage(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1));
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_F1);
  ScriptIdle();
  ScriptMessage(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
  ScriptIdle();
  ScriptMessage(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));  // focus lost, not minimised
  ScriptIdle();
  ScriptMessage(WM_KEYDOWN, VK_ESCAPE);
  ScriptIdle();
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_EQ(fake_visuals.frames_drawn, 3);
  EXPECT_EQ(fake_window.swap_count, 4);
  EXPECT_EQ(debug_overlay_on, 1);
}

TEST_F(AppMainTest, FailedFullScreenToggleEndsAtOnceKeepingTheSong) {
  fake_window.answers = {IDNO};
  ScriptMessage(WM_KEYDOWN, VK_SPACE);
  ScriptIdle();
  fake_window.idle_hook = [](int) { fake_window.failing.insert("CreateWindowExA"); };
  EXPECT_EQ(RunAppMain(), 0);
  EXPECT_EQ(fake_window.message_boxes.back().text, "Window creation FAIL");
  EXPECT_NE(music_module, nullptr);  // left to the end of the process
  EXPECT_EQ(fake_window.live_windows, 0);
}

TEST_F(AppMainTest, WindowProcedureSwallowsExactlyScreenSaverAndMonitorPower) {
  struct Case {
    WPARAM command;
    bool swallowed;
  };
  for (Case row : {Case{SC_SCREENSAVE, true}, Case{SC_MONITORPOWER, true},
                   Case{SC_SCREENSAVE | 1, false}, Case{SC_MONITORPOWER | 2, false},
                   Case{SC_CLOSE, false}, Case{SC_MINIMIZE, false}}) {
    fake_window.default_messages.clear();
    EXPECT_EQ(AppWindowProc(nullptr, WM_SYSCOMMAND, row.command, 0), 0);
    EXPECT_EQ(fake_window.default_messages.empty(), row.swallowed) << std::hex << row.command;
  }
}

TEST_F(AppMainTest, WindowProcedureKeepsTheKeyTableAndActiveFlag) {
  AppWindowProc(nullptr, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(KeyState[int{'A'}], 1);
  AppWindowProc(nullptr, WM_KEYUP, 'A', 0);
  EXPECT_EQ(KeyState[int{'A'}], 0);
  AppWindowProc(nullptr, WM_KEYDOWN, 255, 0);
  EXPECT_EQ(KeyState[255], 1);
  KeyState[255] = 0;
  // Codes past the table are ignored, whatever follows it in memory.
  int32_t active_before = is_active;
  for (WPARAM key : {WPARAM{256}, WPARAM{257}, WPARAM{0xFFFF}, ~WPARAM{0}}) {
    EXPECT_EQ(AppWindowProc(nullptr, WM_KEYDOWN, key, 0), 0);
    EXPECT_EQ(AppWindowProc(nullptr, WM_KEYUP, key, 0), 0);
  }
  for (int key = 0; key < KEY_STATE_SIZE; ++key) EXPECT_EQ(KeyState[key], 0) << key;
  EXPECT_EQ(is_active, active_before);
  EXPECT_TRUE(fake_window.default_messages.empty());
  AppWindowProc(nullptr, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  EXPECT_EQ(is_active, 0);
  AppWindowProc(nullptr, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  EXPECT_EQ(is_active, 1);
  AppWindowProc(nullptr, WM_SIZE, 0, 0);
  EXPECT_EQ(fake_window.default_messages, std::vector<UINT>{WM_SIZE});
}

}  // namespace
