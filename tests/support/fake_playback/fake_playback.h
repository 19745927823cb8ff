// Playback start and stop and the three position queries, answering with
// values the test sets and counting the calls. Test main thread.
#pragma once

#include <stdint.h>

struct Module;

struct FakePlayback {
  int32_t order;
  int32_t row;
  int32_t time_ms;
  int start_calls;
  int stop_calls;
  int order_reads;  // GetPlaybackOrder calls
  Module* started_module;  // the argument of the last start
  bool start_result;
  bool heard;  // IsPlaybackHeard's answer
};

extern FakePlayback fake_playback;

// Back to no position, no calls, and starts that succeed.
void ResetFakePlayback();
