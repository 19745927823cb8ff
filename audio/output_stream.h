// Plays a Module through the wave-out device: one looping ring of 16-bit
// stereo blocks, refilled by a time-critical player thread, with a SyncEntry
// per block for the position queries. Start and stop run on the main thread.
#pragma once

#include <atomic>
#include <stdint.h>

#include "shell/platform/platform.h"

struct Module;

struct SyncEntry {
  uint8_t order;  // low byte of the Module's order after the block was mixed
  uint8_t row;  // low byte of its row
  int32_t elapsed_ms;  // its elapsed_ms
};

// Shared with the player thread. Each says who writes it.
extern std::atomic<uint8_t> stop_requested;  // main thread
extern std::atomic<uint8_t> mixing_busy;  // player thread, around each fill
extern std::atomic<uint8_t> player_finished;  // player thread; 1 before it ever ran
extern std::atomic<int32_t> sync_index;  // player thread; read by the queries
extern std::atomic<uint8_t> sound_heard;  // player thread: the device has played part of the ring
extern SyncEntry* sync_entries;  // entries written by the player thread

extern Module* playing_module;  // main thread, at start and stop
extern int32_t write_block;  // the mixing thread only

bool StartPlayback(Module* module);
// As StartPlayback, from row 0 of `start_order` (MoveToStartOrder).
bool StartPlaybackAt(Module* module, int32_t start_order);
bool StopPlayback(Module* module);
void FillNextBlock();
DWORD WINAPI PlayerThread(LPVOID parameter);
