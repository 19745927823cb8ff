// The visuals' clock: a stopwatch on the performance counter. Main thread only.
// One instance at a time lives in `frame_timer`, created by the render set-up
// on memory from AllocZeroed and deleted by the display window's teardown.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct FrameTimer {
  int64_t ticks_per_second;
  int64_t mark_ticks;  // counter at the last Restart
  int64_t sample_ticks;  // counter at the last Sample
  double tick_rate;
  double mark_time;
  double sample_time;
  double origin_time;  // the timer's zero point
  double call_overhead;  // ticks taken by one reading
  float total_seconds;  // origin to the last Update
  float lap_seconds;  // previous Update to this one, less call_overhead

  FrameTimer();
  ~FrameTimer();
  void Restart();
  void Sample();
  void Update();

  // The object lives in AllocZeroed memory and is returned through FreeBlock.
  static void* operator new(size_t size, void* memory) noexcept;
  static void operator delete(void* memory) noexcept;
};

extern FrameTimer* frame_timer;

// Allocates and constructs a timer; null when memory is short.
FrameTimer* CreateFrameTimer();
