// Sleep of the capture, put in place of the core library's by the linker
// (--wrap of Sleep's symbol, see CMakeLists.txt): the player thread must not
// wait 5 ms for a position that the video clock has already moved. Player
// and main threads; depends on the capture's wave-out.
#include "tools/capture/capture_wave_out.h"

// The symbol that the linker sends calls of Sleep(DWORD) to.
extern "C" void __wrap__Z5Sleepj(DWORD milliseconds) { CaptureSleep(milliseconds); }
