// Where no display can be reached and SDL_VIDEODRIVER names no driver, the
// window services fail and say why, instead of running the intro on one of
// SDL's drivers that show nothing. Own process: the video starts once.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "shell/platform/sdl/sdl_video.h"

namespace {

TEST(VideoStart, WithoutADisplayFailsRatherThanRunUnseen) {
  // A machine with a DRM device could show the window on its console.
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "this machine has a DRM device";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(EnsureVideo());
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no display to show the window on\n"), std::string::npos) << said;
  EXPECT_NE(said.find("video driver x11: "), std::string::npos) << said;
  EXPECT_EQ(said.find("offscreen"), std::string::npos) << said;
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // The drivers tried leave no hint behind for the message boxes to follow.
  EXPECT_EQ(SDL_GetHint(SDL_HINT_VIDEODRIVER), nullptr) << SDL_GetHint(SDL_HINT_VIDEODRIVER);
}

}  // namespace
