// The SDL key to virtual-key map: the keys the program acts on, letters,
// digits and arrows, and keys that have no virtual-key code here. Any thread.
#include <gtest/gtest.h>

#include "shell/platform/platform.h"
#include "shell/platform/sdl/virtual_keys.h"

namespace {

struct KeyCase {
  SDL_Keycode sdl_key;
  int virtual_key;
};

const KeyCase KEY_CASES[] = {
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE}, {SDLK_F1, VK_F1},
    {SDLK_F2, VK_F2},         {SDLK_F3, VK_F3},       {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    // Letters are the capitals, whatever the case SDL reports them in.
    {SDLK_a, 'A'}, {SDLK_m, 'M'}, {SDLK_z, 'Z'},
    {SDLK_0, '0'}, {SDLK_5, '5'}, {SDLK_9, '9'},
    {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP}, {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN},
    {SDLK_F4, VK_F4}, {SDLK_F10, VK_F10}, {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU},
    // Keys without a code here are ignored.
    {SDLK_UNKNOWN, 0}, {SDLK_CAPSLOCK, 0}, {SDLK_KP_5, 0}, {SDLK_AUDIOPLAY, 0},
    {SDLK_BACKQUOTE, 0}, {SDLK_F24, 0},
};

TEST(VirtualKeys, MapSdlKeysToTheirVirtualKeyCodes) {
  for (const KeyCase& test_case : KEY_CASES) {
    EXPECT_EQ(VirtualKeyFromSdl(test_case.sdl_key), test_case.virtual_key)
        << SDL_GetKeyName(test_case.sdl_key) << " (" << test_case.sdl_key << ")";
  }
}

// Keys SDL names by scan code alone (no character) carry the scan-code bit;
// none of them, and no key beyond 'z', may land in the letter range.
TEST(VirtualKeys, ScanCodeKeysMapOutsideTheLettersAndDigits) {
  for (int scancode = SDL_SCANCODE_A; scancode < SDL_NUM_SCANCODES; ++scancode) {
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    bool letter = key >= SDLK_a && key <= SDLK_z;
    bool digit = key >= SDLK_0 && key <= SDLK_9;
    int virtual_key = VirtualKeyFromSdl(key);
    if (!letter && !digit) {
      EXPECT_FALSE((virtual_key >= 'A' && virtual_key <= 'Z') ||
                   (virtual_key >= '0' && virtual_key <= '9'))
          << SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    }
    EXPECT_LT(virtual_key, 256) << SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
  }
}

}  // namespace
