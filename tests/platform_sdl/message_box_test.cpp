// MessageBoxA with no display to show it on: it returns at once with the
// answer of the Escape key, so a Yes/No question reads as No and a notice as
// OK, after saying on stderr why no box came up. Test thread; the test takes
// the display away from SDL first.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "shell/platform/platform.h"

namespace {

struct BoxCase {
  const char* name;
  UINT type;
  int expected;
};

const BoxCase BOX_CASES[] = {
    {"the start-up question", MB_ICONQUESTION | MB_YESNO, IDNO},
    {"the windowed fallback question", MB_ICONEXCLAMATION | MB_YESNO, IDNO},
    {"a creation error", MB_ICONEXCLAMATION, IDOK},
    {"a fatal error", MB_ICONHAND, IDOK},
    {"a teardown error", MB_ICONINFORMATION, IDOK},
    {"OK or Cancel", MB_OKCANCEL, IDCANCEL},
    {"Yes, No or Cancel", MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
};

TEST(MessageBox, WithoutADisplayAnswersAsEscapeWould) {
  // Neither an X server nor a Wayland compositor can be reached.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  for (const BoxCase& test_case : BOX_CASES) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "fullscreen mode?", "ERROR", test_case.type),
              test_case.expected)
        << test_case.name;
    std::string said = testing::internal::GetCapturedStderr();
    // The reason comes first, in SDL's words (not empty), then the text.
    EXPECT_EQ(said.rfind("the message box cannot be shown: ", 0), 0u) << test_case.name << ": " << said;
    EXPECT_EQ(said.find("cannot be shown: \n"), std::string::npos) << test_case.name << ": " << said;
    EXPECT_NE(said.find("ERROR: fullscreen mode?\n"), std::string::npos) << test_case.name << ": " << said;
  }
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_YESNO), IDNO) << "no text, no caption";
}

}  // namespace
