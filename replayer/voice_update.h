// The only place where the replayer writes the mixer's voices: turns a
// Channel's state and update flags into its Voice's sample, gains and step.
// Runs on the mixing loop's thread, between two mixed spans.
#pragma once

#include <stdint.h>

struct Channel;
struct Sample;
struct Module;

// Lowest playback rate used for the step; the Voice's frequency keeps the
// value before this floor.
constexpr int32_t FREQUENCY_FLOOR = 100;

void UpdateVoice(Channel* channel, Sample* sample, Module* module);
