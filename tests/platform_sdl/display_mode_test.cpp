// GetSystemMetrics against SDL's desktop mode, ChangeDisplaySettingsA taking
// only the desktop size, and ShowCursor's display counter. Test thread; SDL's
// offscreen video driver.
#include <gtest/gtest.h>

#include "tests/platform_sdl/window_fixture.h"

namespace {

SDL_DisplayMode Desktop() {
  // The platform call starts the video; SDL is then asked directly.
  GetSystemMetrics(SM_CXSCREEN);
  SDL_DisplayMode mode = {};
  EXPECT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
  return mode;
}

TEST(DisplayMode, ScreenMetricsAreTheDesktopSize) {
  SDL_DisplayMode desktop = Desktop();
  ASSERT_GT(desktop.w, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.w);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), desktop.h);
  EXPECT_EQ(GetSystemMetrics(77), 0) << "a metric this layer does not know";
}

struct ModeCase {
  const char* name;
  int width_change;  // added to the desktop width
  int height_change;
  DWORD bits;
  DWORD fields;
  LONG expected;
};

constexpr DWORD ALL_FIELDS = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;

const ModeCase MODE_CASES[] = {
    {"the desktop at 32 bits", 0, 0, 32, ALL_FIELDS, DISP_CHANGE_SUCCESSFUL},
    {"the desktop at 16 bits", 0, 0, 16, ALL_FIELDS, DISP_CHANGE_SUCCESSFUL},
    {"the desktop at 24 bits", 0, 0, 24, ALL_FIELDS, DISP_CHANGE_SUCCESSFUL},
    {"one pixel wider", 1, 0, 32, ALL_FIELDS, DISP_CHANGE_BADMODE},
    {"one pixel lower", 0, -1, 32, ALL_FIELDS, DISP_CHANGE_BADMODE},
    {"a depth no desktop offers", 0, 0, 8, ALL_FIELDS, DISP_CHANGE_BADMODE},
    {"a depth of 0", 0, 0, 0, ALL_FIELDS, DISP_CHANGE_BADMODE},
    {"another size, fields say the size is not asked", 100, 100, 32, DM_BITSPERPEL,
     DISP_CHANGE_SUCCESSFUL},
    {"another size, depth not asked", 0, 7, 5, DM_PELSWIDTH | DM_PELSHEIGHT,
     DISP_CHANGE_BADMODE},
};

TEST(DisplayMode, ChangeDisplaySettingsAcceptsOnlyTheDesktopSize) {
  SDL_DisplayMode desktop = Desktop();
  for (const ModeCase& test_case : MODE_CASES) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmPelsWidth = static_cast<DWORD>(desktop.w + test_case.width_change);
    mode.dmPelsHeight = static_cast<DWORD>(desktop.h + test_case.height_change);
    mode.dmBitsPerPel = test_case.bits;
    mode.dmFields = test_case.fields;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), test_case.expected)
        << test_case.name;
  }
  // Nothing was changed, so restoring always succeeds, and the desktop stays.
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.w);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), desktop.h);
}

TEST(DisplayMode, RestoringWithoutAChangeSucceeds) {
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

// The cursor shows while the counter is 0 or more: full screen hides it once
// and its teardown shows it once, leaving it where it was.
TEST(DisplayMode, ShowCursorKeepsADisplayCounter) {
  const int start = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  struct Step {
    BOOL show;
    int change;  // of the counter from where it started
  };
  const Step steps[] = {{FALSE, -1}, {FALSE, -2}, {TRUE, -1}, {TRUE, 0}, {TRUE, 1}, {FALSE, 0}};
  for (const Step& step : steps) {
    int count = start + step.change;
    EXPECT_EQ(ShowCursor(step.show), count);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), count >= 0 ? SDL_ENABLE : SDL_DISABLE)
        << "at count " << count;
  }
}

}  // namespace
