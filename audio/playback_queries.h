// Where the heard music stands: order, row and play time of the block the
// device is playing now. Main thread; read the player thread's sync table
// without a lock.
#pragma once

#include <stdint.h>

struct Module;

// Where the heard music stands, all from one entry of the sync table: a frame
// reads this once, so it never pairs one block's order with another's row
// (the row 0 of the next order with the order before it, say).
struct PlaybackPosition {
  int32_t order;
  int32_t row;
  int32_t time_ms;
};

// Zeros when nothing is playing.
PlaybackPosition GetPlaybackPosition(Module* module);
// Each of the three alone, from an entry of its own read.
int32_t GetPlaybackOrder(Module* module);
int32_t GetPlaybackRow(Module* module);
int32_t GetPlaybackTime(Module* module);
// Whether the device has played any of the music yet. True when nothing is
// playing (no module, or no device), where the queries' zeros stand.
bool IsPlaybackHeard(Module* module);
