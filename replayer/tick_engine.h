// The row and tick engine: advances a playing Module by one tick, reading
// rows and running effects, and ends every channel with the voice update.
// Runs only inside the mixing loop, on the thread that owns the playback.
#pragma once

#include <stdint.h>

struct Module;
struct Channel;
struct Sample;

// The Module's tick_handler: one call is one tick. Returns the Module.
Module* AdvanceTick(Module* module);

void ProcessRow(Module* module);
void ProcessTick(Module* module);
