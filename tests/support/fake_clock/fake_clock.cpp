// QueryPerformanceFrequency and QueryPerformanceCounter over a value the test
// sets: one microsecond per tick. Test main thread.
#include "tests/support/fake_clock/fake_clock.h"

#include <math.h>

#include "shell/platform/platform.h"

int64_t fake_counter_ticks = 0;

void SetFakeSeconds(double seconds) {
  fake_counter_ticks = static_cast<int64_t>(llround(seconds * FAKE_TICKS_PER_SECOND));
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = FAKE_TICKS_PER_SECOND;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = fake_counter_ticks;
  return TRUE;
}
