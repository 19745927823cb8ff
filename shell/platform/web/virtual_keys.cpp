// The key map of the page's message queue: letters and digits are their
// ASCII capitals, the rest follows the Win32 table, as in the SDL backend.
// Any thread; no state.
#include "shell/platform/web/virtual_keys.h"

#include <string.h>

#include "shell/platform/platform.h"

namespace {

struct KeyPair {
  const char* dom_code;
  int virtual_key;
};

constexpr KeyPair KEY_PAIRS[] = {
    {"Backspace", VK_BACK},       {"Tab", VK_TAB},           {"Enter", VK_RETURN},
    {"NumpadEnter", VK_RETURN},   {"ShiftLeft", VK_SHIFT},   {"ShiftRight", VK_SHIFT},
    {"ControlLeft", VK_CONTROL},  {"ControlRight", VK_CONTROL}, {"AltLeft", VK_MENU},
    {"AltRight", VK_MENU},        {"Pause", VK_PAUSE},       {"Escape", VK_ESCAPE},
    {"Space", VK_SPACE},          {"PageUp", VK_PRIOR},      {"PageDown", VK_NEXT},
    {"End", VK_END},              {"Home", VK_HOME},         {"ArrowLeft", VK_LEFT},
    {"ArrowUp", VK_UP},           {"ArrowRight", VK_RIGHT},  {"ArrowDown", VK_DOWN},
    {"Insert", VK_INSERT},        {"Delete", VK_DELETE},     {"F1", VK_F1},
    {"F2", VK_F2},                {"F3", VK_F3},             {"F4", VK_F4},
    {"F5", VK_F5},                {"F6", VK_F6},             {"F7", VK_F7},
    {"F8", VK_F8},                {"F9", VK_F9},             {"F10", VK_F10},
    {"F11", VK_F11},              {"F12", VK_F12},
};

}  // namespace

int VirtualKeyFromDomCode(const char* code) {
  if (code == nullptr) return 0;
  // "KeyA" .. "KeyZ" and "Digit0" .. "Digit9".
  if (strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') {
    return code[3];
  }
  if (strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0') {
    return code[5];
  }
  for (const KeyPair& pair : KEY_PAIRS) {
    if (strcmp(pair.dom_code, code) == 0) return pair.virtual_key;
  }
  return 0;
}
