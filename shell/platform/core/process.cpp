// GetModuleHandleA for builds without Win32: the program is one module, so
// every query names it; the handle only has to be non-null and stable.
#include "shell/platform/platform.h"

namespace {
struct HINSTANCE__ {
  int unused;
};
HINSTANCE__ program_module = {};
}  // namespace

HMODULE GetModuleHandleA(LPCSTR) { return &program_module; }
