// A performance counter that stands still until a test moves it, so frame
// times are exact. Main thread of the test.
#pragma once

#include <stdint.h>

constexpr int64_t FAKE_TICKS_PER_SECOND = 1000000;

extern int64_t fake_counter_ticks;

// The counter as seconds since 0, rounded to whole ticks.
void SetFakeSeconds(double seconds);
