// When a song loops: asked by tick handlers in front of the engine's own,
// before it runs the tick. Thread of the render; reads the Module only.
#pragma once

struct Module;

// True on the tick that wraps the song back to its restart or an earlier order.
bool TickWrapsSong(const Module* module);
