// FrameTimer over QueryPerformanceCounter. Main thread only.
#include "shell/frame_timer.h"

#include "shell/allocation.h"
#include "shell/platform/platform.h"

FrameTimer* frame_timer = nullptr;

FrameTimer::FrameTimer() {
  // The memory comes zero-filled, but fields a constructor leaves alone have
  // no defined value in C++: the results are set to the 0 they read anyway.
  total_seconds = 0.0f;
  lap_seconds = 0.0f;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  ticks_per_second = frequency.QuadPart;
  tick_rate = static_cast<double>(ticks_per_second);
  Restart();
  Sample();
  call_overhead = static_cast<double>(sample_ticks - mark_ticks);
  origin_time = mark_time;
}

// Nothing to release: the memory goes back through operator delete.
FrameTimer::~FrameTimer() {}

void FrameTimer::Restart() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  mark_ticks = count.QuadPart;
  mark_time = static_cast<double>(mark_ticks);
}

void FrameTimer::Sample() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  sample_ticks = count.QuadPart;
  sample_time = static_cast<double>(sample_ticks);
}

void FrameTimer::Update() {
  Sample();
  lap_seconds = static_cast<float>((sample_time - mark_time - call_overhead) / tick_rate);
  total_seconds = static_cast<float>((sample_time - origin_time) / tick_rate);
  Restart();
}

void* FrameTimer::operator new(size_t, void* memory) noexcept { return memory; }

void FrameTimer::operator delete(void* memory) noexcept { FreeBlock(memory); }

FrameTimer* CreateFrameTimer() {
  void* memory = AllocZeroed(sizeof(FrameTimer));
  if (memory == nullptr) return nullptr;
  return new (memory) FrameTimer();
}
