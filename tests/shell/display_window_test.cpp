// Display window creation and teardown on the fake platform: placement and
// styles of both modes, the refused display mode, every creation failure and
// every teardown failure with its message.
#include "tests/shell/shell_fixture.h"

namespace {

// Runs CreateDisplayWindow and DestroyDisplayWindow against the recording fake and checks three
// things: the shell's globals, the arguments the platform received and the order of its call list.
// ShellTest starts every test with is_fullscreen at 1, so a windowed test clears it before
// creating. The two parameterised suites make one step fail by name, then look at the message box
// and at where it falls among the calls. Tests that tear down fully finish with ExpectNothingLeft,
// which compares the shell's handles with the fake's live counts.
constexpr DWORD WINDOWED_CREATE_STYLE = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Compared for equality with the recorded style, so one extra or missing flag at creation fails
// the test.
constexpr DWORD POPUP_CREATE_STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

using DisplayWindowTest = ShellTest;

TEST_F(DisplayWindowTest, WindowedStartIsCentredWith800By500Render) {
  is_fullscreen = 0;
  ASSERT_EQ(CreateDisplayWindow("title"), 1);
  EXPECT_EQ(display_width, 800);
  EXPECT_EQ(display_height, 500);
  ASSERT_EQ(fake_window.adjusted_rects.size(), 1u);
  const FakeAdjustRect& adjusted = fake_window.adjusted_rects[0];
  // The rectangle starts at 2 and ends at 800 by 500, so the client area is 798 by 498 although
  // display_width and display_height stay 800 and 500.
  EXPECT_EQ(adjusted.rect.left, 2);
  EXPECT_EQ(adjusted.rect.top, 2);
  EXPECT_EQ(adjusted.rect.right, 800);
  EXPECT_EQ(adjusted.rect.bottom, 500);
  // Sized for a sizing frame, created with a fixed one.
  EXPECT_EQ(adjusted.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(adjusted.ex_style, static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_CLIENTEDGE));
  ASSERT_EQ(fake_window.created_windows.size(), 1u);
  const FakeCreateWindow& created = fake_window.created_windows[0];
  EXPECT_EQ(created.class_name, "mandrel2718");
  EXPECT_EQ(created.title, "title");
  EXPECT_EQ(created.style, WINDOWED_CREATE_STYLE);
  EXPECT_EQ(created.ex_style, static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_CLIENTEDGE));
  // Centring uses the 800 by 500 size without the frame: x is 560 and y is 290.
  EXPECT_EQ(created.x, (1920 - 800) / 2);
  EXPECT_EQ(created.y, (1080 - 500) / 2);
  // The fake widens the rectangle to 2 - FAKE_FRAME_SIDE .. 800 + FAKE_FRAME_SIDE, and the window
  // takes the difference of the two.
  EXPECT_EQ(created.width, 798 + 2 * FAKE_FRAME_SIDE);
  EXPECT_EQ(created.height, 498 + FAKE_FRAME_TOP + FAKE_FRAME_SIDE);
  // FindFakeCall matches prefixes, so this rules out both setting a mode and restoring one.
  EXPECT_EQ(FindFakeCall("ChangeDisplaySettingsA"), -1);
  EXPECT_EQ(fake_window.cursor_count, 0);
  EXPECT_EQ(fake_visuals.perspective_width, 800);
  EXPECT_EQ(fake_visuals.perspective_height, 500);
  // The fake InitRenderState is what makes the timer, so a timer here shows that the render set-up
  // ran and succeeded.
  EXPECT_NE(frame_timer, nullptr);
  DestroyDisplayWindow();
  ExpectNothingLeft();
}

TEST_F(DisplayWindowTest, FullScreenStartIsAScreenSizedPopupAtOriginWithoutCursor) {
  ASSERT_EQ(CreateDisplayWindow("title"), 1);
  EXPECT_EQ(display_width, 1920);
  EXPECT_EQ(display_height, 1080);
  ASSERT_EQ(fake_window.display_modes.size(), 1u);
  const DEVMODEA& mode = fake_window.display_modes[0];
  EXPECT_EQ(mode.dmSize, 148);
  EXPECT_EQ(mode.dmPelsWidth, 1920u);
  EXPECT_EQ(mode.dmPelsHeight, 1080u);
  EXPECT_EQ(mode.dmBitsPerPel, 32u);
  EXPECT_EQ(mode.dmFields, static_cast<DWORD>(DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT));
  // The text holds width, height, depth and, after the comma, the flags argument.
  EXPECT_NE(FindFakeCall("ChangeDisplaySettingsA(1920x1080x32,4)"), -1);
  // With at(), an empty list throws and fails the test instead of reading past the end.
  const FakeCreateWindow& created = fake_window.created_windows.at(0);
  EXPECT_EQ(created.style, POPUP_CREATE_STYLE);
  EXPECT_EQ(created.ex_style, static_cast<DWORD>(WS_EX_APPWINDOW));
  EXPECT_EQ(created.x, 0);
  EXPECT_EQ(created.y, 0);
  EXPECT_EQ(created.width, 1920);
  EXPECT_EQ(created.height, 1080);
  // ShowCursor moves a counter, so -1 means one net hide; teardown must bring it back to 0 for
  // ExpectNothingLeft.
  EXPECT_EQ(fake_window.cursor_count, -1);
  DestroyDisplayWindow();
  EXPECT_NE(FindFakeCall("ChangeDisplaySettingsA(NULL)"), -1);
  ExpectNothingLeft();
}

TEST_F(DisplayWindowTest, PixelFormatAsksDoubleBufferedRgba32WithDepth16) {
  is_fullscreen = 0;
  pixel_format_descriptor.cColorBits = 0;  // creation sets it again
  ASSERT_EQ(CreateDisplayWindow("title"), 1);
  const PIXELFORMATDESCRIPTOR& asked = fake_window.chosen_descriptors.at(0);
  EXPECT_EQ(asked.nSize, 40);
  EXPECT_EQ(asked.nVersion, 1);
  EXPECT_EQ(asked.dwFlags, 0x25u);
  EXPECT_EQ(asked.iPixelType, PFD_TYPE_RGBA);
  EXPECT_EQ(asked.cColorBits, 32);
  EXPECT_EQ(asked.cDepthBits, 16);
  // The members are bytes added as int, so the sum cannot wrap and is 0 only when all four are 0.
  EXPECT_EQ(asked.cAlphaBits + asked.cAccumBits + asked.cStencilBits + asked.cAuxBuffers, 0);
  EXPECT_EQ(asked.dwLayerMask + asked.dwVisibleMask + asked.dwDamageMask, 0u);
  // 1 is the index the fake ChoosePixelFormat returned, so this also shows that the chosen format
  // is the one set.
  EXPECT_NE(FindFakeCall("SetPixelFormat(1)"), -1);
  DestroyDisplayWindow();
}

TEST_F(DisplayWindowTest, RefusedModeWithYesGoesOnWindowedAtScreenSizeFromOrigin) {
  fake_window.display_change_result = DISP_CHANGE_BADMODE;
  // The first message box takes this answer from the queue; later boxes fall back to the fake's
  // default.
  fake_window.answers = {IDYES};
  ASSERT_EQ(CreateDisplayWindow("title"), 1);
  ASSERT_EQ(fake_window.message_boxes.size(), 1u);
  EXPECT_EQ(fake_window.message_boxes[0].text, "your video card sucks.\nuse windowed mode instead?");
  EXPECT_EQ(fake_window.message_boxes[0].caption, "ERROR");
  EXPECT_EQ(fake_window.message_boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_YESNO));
  EXPECT_EQ(is_fullscreen, 0);
  // The sizes picked for full screen stay in force after the switch, not the 800 by 500 of a
  // windowed start.
  EXPECT_EQ(display_width, 1920);
  EXPECT_EQ(display_height, 1080);
  const FakeAdjustRect& adjusted = fake_window.adjusted_rects.at(0);
  // Unlike a windowed start, the rectangle begins at 0, so the client area is the full 1920 by
  // 1080 and the frame comes on top.
  EXPECT_EQ(adjusted.rect.left, 0);
  EXPECT_EQ(adjusted.rect.top, 0);
  EXPECT_EQ(adjusted.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  const FakeCreateWindow& created = fake_window.created_windows.at(0);
  EXPECT_EQ(created.style, WINDOWED_CREATE_STYLE);
  EXPECT_EQ(created.x, 0);
  EXPECT_EQ(created.y, 0);
  EXPECT_EQ(created.width, 1920 + 2 * FAKE_FRAME_SIDE);  // runs past the screen's edges
  EXPECT_EQ(created.height, 1080 + FAKE_FRAME_TOP + FAKE_FRAME_SIDE);
  EXPECT_EQ(fake_window.cursor_count, 0);
  DestroyDisplayWindow();
  // Windowed by then, so there is no mode to restore.
  EXPECT_EQ(FindFakeCall("ChangeDisplaySettingsA(NULL)"), -1);
  ExpectNothingLeft();
}

TEST_F(DisplayWindowTest, RefusedModeWithNoEndsWithTheCakeAndKeepsTheClass) {
  fake_window.display_change_result = DISP_CHANGE_FAILED;
  // Only the yes/no question uses this up; the second box finds the queue empty and gets IDOK.
  fake_window.answers = {IDNO};
  EXPECT_EQ(CreateDisplayWindow("title"), 0);
  ASSERT_EQ(fake_window.message_boxes.size(), 2u);
  EXPECT_EQ(fake_window.message_boxes[1].text, "the cake is a lie");
  EXPECT_EQ(fake_window.message_boxes[1].caption, "ERROR");
  EXPECT_EQ(fake_window.message_boxes[1].type, static_cast<UINT>(MB_ICONHAND));
  EXPECT_EQ(FindFakeCall("CreateWindowExA"), -1);
  EXPECT_EQ(FindFakeCall("UnregisterClassA"), -1);
  // The refusal comes after the class is registered and returns without unregistering it, so one
  // live class is expected here.
  ExpectNothingLeft(/*class_stays=*/true);
}

struct CreationFailure {
  // Either a name the fake platform looks up in its failing set, or InitRenderState, which fails
  // through fake_visuals instead.
  const char* failing_call;
  const char* text;
  // False only for RegisterClassA, where no class exists yet to unregister.
  bool teardown_first;
};

// WithParamInterface is added beside ShellTest because TestWithParam would bring in a second
// testing::Test base.
class CreationFailureTest : public ShellTest, public ::testing::WithParamInterface<CreationFailure> {};

TEST_P(CreationFailureTest, ShowsItsMessageAfterTheTeardownItNeedsAndLeavesNothing) {
  const CreationFailure& row = GetParam();
  // Set once before the loop, since ResetFakeWindowPlatform replaces fake_window but leaves
  // fake_visuals alone.
  fake_visuals.init_fails = strcmp(row.failing_call, "InitRenderState") == 0;
  for (uint8_t full_screen : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(full_screen ? "full screen" : "windowed");
    // Clears the first pass's calls and message boxes, and the failing set too, so the failure has
    // to be inserted after it.
    ResetFakeWindowPlatform();
    if (!fake_visuals.init_fails) fake_window.failing.insert(row.failing_call);
    is_fullscreen = full_screen;
    EXPECT_EQ(CreateDisplayWindow("title"), 0);
    ASSERT_EQ(fake_window.message_boxes.size(), 1u);
    EXPECT_EQ(fake_window.message_boxes[0].text, row.text);
    EXPECT_EQ(fake_window.message_boxes[0].caption, "ERROR");
    EXPECT_EQ(fake_window.message_boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
    int message_at = FindFakeCall("MessageBoxA");
    int unregister_at = FindFakeCall("UnregisterClassA");
    if (row.teardown_first) {
      // FindFakeCall gives -1 for a missing call, which would pass the less-than check below, so
      // presence is asserted first.
      ASSERT_NE(unregister_at, -1);
      EXPECT_LT(unregister_at, message_at);
      if (full_screen) {
        EXPECT_LT(FindFakeCall("ChangeDisplaySettingsA(NULL)"), message_at);
      }
    } else {
      EXPECT_EQ(unregister_at, -1);
    }
    ExpectNothingLeft();
  }
}

// The plain wglMakeCurrent name fails only making a context current; the release during teardown
// has a name of its own and still works in that row.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, CreationFailureTest,
    ::testing::Values(CreationFailure{"RegisterClassA", "windows FAIL", false},
                      CreationFailure{"CreateWindowExA", "Window creation FAIL", true},
                      CreationFailure{"GetDC", "Can't Create A GL Device Context.", true},
                      CreationFailure{"ChoosePixelFormat", "Can't Find A Suitable PixelFormat.", true},
                      CreationFailure{"SetPixelFormat", "Can't Set The PixelFormat.", true},
                      CreationFailure{"wglCreateContext", "Can't Create A GL Rendering Context.", true},
                      CreationFailure{"wglMakeCurrent", "Can't Activate The GL Rendering Context.", true},
                      CreationFailure{"InitRenderState", "init FAIL", true}));

struct TeardownFailure {
  const char* failing_call;
  const char* text;
};

class TeardownFailureTest : public ShellTest, public ::testing::WithParamInterface<TeardownFailure> {};

TEST_P(TeardownFailureTest, ShowsItsMessageAndGoesOn) {
  const TeardownFailure& row = GetParam();
  // Created in full screen, the fixture's default, so that teardown also has a mode to restore and
  // a cursor to show.
  ASSERT_EQ(CreateDisplayWindow("title"), 1);
  // Positions are searched from the start of the list, so creation's calls must go first; the
  // failure is added only now to let creation succeed.
  fake_window.calls.clear();
  fake_window.failing.insert(row.failing_call);
  DestroyDisplayWindow();
  ASSERT_EQ(fake_window.message_boxes.size(), 1u);
  EXPECT_EQ(fake_window.message_boxes[0].text, row.text);
  EXPECT_EQ(fake_window.message_boxes[0].caption, "SHUTDOWN ERROR");
  EXPECT_EQ(fake_window.message_boxes[0].type, static_cast<UINT>(MB_ICONINFORMATION));
  // Every step runs, in its order, whatever failed before it.
  std::vector<std::string> steps = {"ChangeDisplaySettingsA(NULL)", "ShowCursor(1)",
                                    "wglMakeCurrent(NULL)", "wglDeleteContext", "ReleaseDC",
                                    "DestroyWindow", "UnregisterClassA"};
  int previous = -1;
  for (const std::string& step : steps) {
    int at = FindFakeCall(step);
    // A step that was not called gives -1, which is never above previous, so this catches missing
    // steps as well as swapped ones.
    EXPECT_GT(at, previous) << step;
    previous = at;
  }
  // The shell's handles are cleared even when their release failed; the fake may still hold the
  // object, so ExpectNothingLeft is not used here.
  EXPECT_EQ(window_handle, nullptr);
  EXPECT_EQ(device_context, nullptr);
  EXPECT_EQ(render_context, nullptr);
  EXPECT_EQ(frame_timer, nullptr);
  bool unregister_failed = strcmp(row.failing_call, "UnregisterClassA") == 0;
  // instance_handle is cleared only when unregistering the class fails; in the other rows it keeps
  // its value.
  EXPECT_EQ(instance_handle == nullptr, unregister_failed);
}

// Restoring the mode and showing the cursor have no row, because the fake does not let those two
// fail.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, TeardownFailureTest,
    ::testing::Values(TeardownFailure{"wglMakeCurrent(NULL)", "Release Of DC And RC Failed."},
                      TeardownFailure{"wglDeleteContext", "Release Rendering Context Failed."},
                      TeardownFailure{"ReleaseDC", "Release Device Context Failed."},
                      TeardownFailure{"DestroyWindow", "Could Not Release hWnd."},
                      TeardownFailure{"UnregisterClassA", "Could Not Unregister Class."}));

// With null handles and no full screen, the whole call list is compared, so an attempt to release
// a window, device context or GL context would show up. No class is registered either, hence the
// message.
TEST_F(DisplayWindowTest, TeardownWithNothingCreatedOnlyTriesTheClass) {
  is_fullscreen = 0;
  DestroyDisplayWindow();
  EXPECT_EQ(fake_window.calls, (std::vector<std::string>{"UnregisterClassA(mandrel2718)",
                                                         "MessageBoxA(Could Not Unregister Class.)"}));
}

}  // namespace
