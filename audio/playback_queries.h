// Where the heard music stands: order, row and play time of the block the
// device is playing now. Main thread; read the player thread's sync table
// without a lock.
#pragma once

#include <stdint.h>

struct Module;

int32_t GetPlaybackOrder(Module* module);
int32_t GetPlaybackRow(Module* module);
int32_t GetPlaybackTime(Module* module);
