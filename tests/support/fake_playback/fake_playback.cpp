// StartPlayback, StopPlayback and the position queries over the test's values.
// Test main thread; there is no player thread behind them.
#include "tests/support/fake_playback/fake_playback.h"

#include "audio/output_stream.h"
#include "audio/playback_queries.h"

// Keeps one global record that stands in for the player: starts and stops only count calls and
// note arguments, and the queries answer from its fields, whichever module is passed. Order reads
// can also change the record, through the one-shot crossing.
FakePlayback fake_playback = {0, 0, 0, 0, 0, 0, nullptr, true, true, false, 0, 0, 0, 0};

void ResetFakePlayback() { fake_playback = {0, 0, 0, 0, 0, 0, nullptr, true, true, false, 0, 0, 0, 0}; }

namespace {

// Clears the flag first, so one crossing moves the position once; later reads keep the new values
// until the test sets another.
void CrossIfSet() {
  FakePlayback& f = fake_playback;
  if (!f.crossing) return;
  f.crossing = false;
  f.order = f.crossing_order;
  f.row = f.crossing_row;
  f.time_ms = f.crossing_time_ms;
}

}  // namespace

bool StartPlaybackAt(Module* module, int32_t start_order) {
  fake_playback.start_calls += 1;
  fake_playback.started_module = module;
  fake_playback.started_order = start_order;
  return fake_playback.start_result;
}

bool StartPlayback(Module* module) { return StartPlaybackAt(module, 0); }

bool StopPlayback(Module*) {
  fake_playback.stop_calls += 1;
  return true;
}

PlaybackPosition GetPlaybackPosition(Module*) {
  fake_playback.order_reads += 1;
  PlaybackPosition position = {fake_playback.order, fake_playback.row, fake_playback.time_ms};
  // The position is copied before the crossing, so this caller still gets the old order, row and
  // time together.
  CrossIfSet();
  return position;
}

int32_t GetPlaybackOrder(Module*) {
  fake_playback.order_reads += 1;
  int32_t order = fake_playback.order;
  CrossIfSet();
  return order;
}
int32_t GetPlaybackRow(Module*) { return fake_playback.row; }
int32_t GetPlaybackTime(Module*) { return fake_playback.time_ms; }
bool IsPlaybackHeard(Module*) { return fake_playback.heard; }
