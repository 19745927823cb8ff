// Process entry of the builds without Win32: static initialisers (pixel-format
// descriptor, the visuals' globals) have run before main, which calls AppMain
// on the main thread and returns its result as the exit code. The Windows
// build enters through WinMain in shell/platform/win32/entry.cpp.
#include "shell/app_main.h"

int main() { return AppMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW); }
