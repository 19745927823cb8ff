// The tracker engine: plays a song as FastTracker 2 plays it, beside the
// intro's own engine. The loader gives every song but the built-in one this
// tick handler and reset hook. Runs on the mixing loop's thread; works on the
// Module's playback fields, its own state (tracker_state.h) and the voices.
#pragma once

#include <stdint.h>

struct Module;
struct PatternCell;

// The Module's tick_handler: one call is one tick, and sets the frames of
// that tick in samples_per_tick (whole frames, as the reference player plays).
Module* TrackerTick(Module* module);

// The Module's reset_handler: clears every track and the song flow, gives
// track c the voices c and c + 32, and sets the mixer's gain steps.
void ResetTracker(Module* module);

// True once the song has come to a row it already played once through (a
// restart, a jump back), from that tick on.
bool TrackerPassEnded();

// Whether the tracker has an action for the cell's effect / volume command.
bool TrackerPerformsEffect(const PatternCell& cell);
bool TrackerPerformsVolumeCommand(uint8_t volume_command);
