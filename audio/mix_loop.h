// The one mixing routine: mixes frames of a playing Module, calling its
// tick_handler every samples_per_tick frames. The block filler of the output
// ring and every offline renderer go through it, so the same song gives the
// same samples everywhere. Runs on the thread that owns the playback state.
#pragma once

#include <stdint.h>

struct Module;

// Sets the Module's bpm and samples_per_tick (output_rate × 2.5 / bpm frames).
void SetTempo(Module* module, int32_t bpm);

// The playback start's reset, without a device: derived output values, the
// voice table, the Module's playback fields and its Channels, then the
// Module's reset_handler (the engine's own state) when it has one.
void ResetPlayback(Module* module);

// Moves a song just reset to row 0 of `order`, through the playback fields
// that every engine reads (order and row, with no jump pending in next_order
// and next_row), so its first tick plays that order's first row. An order
// outside the played ones is the song's start. Returns the order it starts at.
int32_t MoveToStartOrder(Module* module, int32_t order);

// Adds `frames` stereo float frames of the song into `span` (the caller clears
// it), cut into spans at every tick; advances elapsed_ms per span and keeps
// tick_samples_left across calls.
void MixModuleFrames(Module* module, float* span, int32_t frames);
