// The length of the intro's song in frames of 44100 Hz sound, found by
// rendering it offline through the replayer. Main thread, before the intro
// runs (it uses the one voice and channel table).
#pragma once

#include <stdint.h>

// Frames from the song's start to the start of the tick on which it wraps
// back for the `loops`-th time, or 0 when the song cannot be loaded or does
// not wrap within an hour per loop.
int64_t SongLoopFrames(int loops);
