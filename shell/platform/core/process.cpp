// GetModuleHandleA for builds without Win32: the program is one module, so
// every query names it; the handle only has to be non-null and stable.
#include "shell/platform/platform.h"

struct HINSTANCE__ {
  int unused;
};

namespace {
HINSTANCE__ program_module = {};
}  // namespace

HMODULE GetModuleHandleA(LPCSTR) { return &program_module; }
