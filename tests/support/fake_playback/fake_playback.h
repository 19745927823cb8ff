// Playback start and stop and the position queries, answering with values
// the test sets and counting the calls; a crossing the test sets makes the
// player thread move on to another order right after the next read of the
// order, as it may between two reads. Test main thread.
#pragma once

#include <stdint.h>

struct Module;

struct FakePlayback {
  int32_t order;
  int32_t row;
  int32_t time_ms;
  int start_calls;
  int stop_calls;
  int order_reads;  // GetPlaybackOrder and GetPlaybackPosition calls
  Module* started_module;  // the argument of the last start
  bool start_result;
  bool heard;  // IsPlaybackHeard's answer
  // Set: after the next read of the order (alone or with the rest), the
  // position becomes this order, row and time, and the crossing is spent.
  bool crossing;
  int32_t crossing_order;
  int32_t crossing_row;
  int32_t crossing_time_ms;
  int32_t started_order;  // the start order of the last start
};

extern FakePlayback fake_playback;

// Back to no position, no calls, and starts that succeed.
void ResetFakePlayback();
