// The only place where the replayer writes the mixer's voices: turns a
// Channel's state and update flags into its Voice's sample, gains and step.
// Runs on the mixing loop's thread, between two mixed spans.
#pragma once

struct Channel;
struct Sample;
struct Module;

void UpdateVoice(Channel* channel, Sample* sample, Module* module);
