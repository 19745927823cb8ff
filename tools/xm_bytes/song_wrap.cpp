// The wrap rule of song_wrap.h. Any thread that runs the tick engine;
// depends on the Module's order fields only.
#include "tools/xm_bytes/song_wrap.h"

#include "replayer/module.h"

bool TickWrapsSong(const Module* module) {
  // A row tick that goes to an order at or before the current one wraps the
  // song: otherwise orders only move forward by one.
  return module->tick == 0 && module->next_order >= 0 && module->next_order <= module->order;
}
