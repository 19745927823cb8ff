// Which commands the tracker has an action for, for the note that tells a
// musician what the engine playing the song leaves out. Any thread; pure.
#include "replayer/module.h"
#include "replayer/tracker/tracker_channel.h"
#include "replayer/tracker/tracker_engine.h"

bool TrackerPerformsEffect(const PatternCell& cell) {
  if (cell.effect <= FX_SPEED) {
    if (cell.effect == FX_SPEED) return cell.effect_param != 0;  // F00 does nothing
    if (cell.effect != FX_EXTENDED) return true;
    // E0x (the Amiga's filter), E8x and EFx do nothing in the tracker.
    const uint8_t sub = cell.effect_param >> 4;
    return sub != 0x0 && sub != 0x8 && sub != 0xF;
  }
  switch (cell.effect) {
    case FX_GLOBAL_VOLUME:
    case FX_GLOBAL_SLIDE:
    case FX_KEY_OFF:
    case FX_ENVELOPE_POSITION:
    case FX_PANNING_SLIDE:
    case FX_MULTI_RETRIG:
    case FX_TREMOR:
      return true;
    case FX_EXTRA_FINE:
      return (cell.effect_param >> 4) == 1 || (cell.effect_param >> 4) == 2;
    default:
      return false;
  }
}

bool TrackerPerformsVolumeCommand(uint8_t volume_command) {
  if (volume_command == 0) return true;
  if (volume_command < 0x10) return false;
  return volume_command <= 0x50 || volume_command >= 0x60;
}
