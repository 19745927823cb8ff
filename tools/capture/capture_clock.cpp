// The performance counter of the capture: it stands still while a frame is
// drawn and moves on by exactly one frame when the frame is presented, so
// readings within a frame (the frame timer takes several) all agree. Any
// thread; depends on the capture run.
#include "shell/platform/platform.h"
#include "tools/capture/capture_run.h"

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = static_cast<int64_t>(capture_run.fps) * COUNTER_TICKS_PER_FRAME;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = capture_run.frames_presented * COUNTER_TICKS_PER_FRAME;
  return TRUE;
}
