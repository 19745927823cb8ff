// Where the heard music stands: order, row and play time of the block the
// device is playing now. Main thread; read the player thread's sync table
// without a lock.
#pragma once

#include <stdint.h>

struct Module;

int32_t GetPlaybackOrder(Module* module);
int32_t GetPlaybackRow(Module* module);
int32_t GetPlaybackTime(Module* module);
// Whether the device has played any of the music yet. True when nothing is
// playing (no module, or no device), where the queries' zeros stand.
bool IsPlaybackHeard(Module* module);
