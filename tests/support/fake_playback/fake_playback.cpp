// StartPlayback, StopPlayback and the position queries over the test's values.
// Test main thread; there is no player thread behind them.
#include "tests/support/fake_playback/fake_playback.h"

#include "audio/output_stream.h"
#include "audio/playback_queries.h"

FakePlayback fake_playback = {0, 0, 0, 0, 0, 0, nullptr, true, true};

void ResetFakePlayback() { fake_playback = {0, 0, 0, 0, 0, 0, nullptr, true, true}; }

bool StartPlayback(Module* module) {
  fake_playback.start_calls += 1;
  fake_playback.started_module = module;
  return fake_playback.start_result;
}

bool StopPlayback(Module*) {
  fake_playback.stop_calls += 1;
  return true;
}

int32_t GetPlaybackOrder(Module*) {
  fake_playback.order_reads += 1;
  return fake_playback.order;
}
int32_t GetPlaybackRow(Module*) { return fake_playback.row; }
int32_t GetPlaybackTime(Module*) { return fake_playback.time_ms; }
bool IsPlaybackHeard(Module*) { return fake_playback.heard; }
