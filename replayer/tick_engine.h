// The row and tick engine: advances a playing Module by one tick, reading
// rows and running effects, and ends every channel with the voice update.
// Runs only inside the mixing loop, on the thread that owns the playback.
#pragma once

#include <stdint.h>

struct Module;
struct Channel;
struct Sample;
struct Envelope;

// The Module's tick_handler: one call is one tick. Returns the Module.
Module* AdvanceTick(Module* module);

// Tick 0 of a row: reads the row's cells and sets up notes, instruments, the
// volume column and effects. The other ticks: runs the continuous effects.
void ProcessRow(Module* module);
void ProcessTick(Module* module);

// Channel operations. ApplyInstrument takes the sample's volume and panning
// and restarts the envelope and fade-out; ApplyVolumeCommand is the volume
// column on a row's first tick.
void ApplyInstrument(Channel* channel, const Sample* sample);
void ApplyVolumeCommand(Channel* channel, uint8_t volume_command);
// One tick of the volume envelope (with sustain and loop) on the Channel's
// envelope fields; sets UPDATE_VOLUME.
void StepVolumeEnvelope(Channel* channel, const Envelope* envelope);
// Sets period_delta from the vibrato position, depth and waveform.
void ComputeVibrato(Channel* channel);
// Moves period towards porta_target by 4 × porta_speed, not past it.
void StepTonePortamento(Channel* channel);
