// The end of every tick on a track: fade-out, the volume and panning
// envelopes, auto-vibrato, and the voice output (the mixer's gains with the
// tracker's square-root pan law, the step from the period, note starts on a
// fresh voice). Mixing loop's thread; tracker state, the voices.
#pragma once

struct Module;
struct TrackerChannel;

// The mixer's gain that stands for a voice at full volume on one side.
constexpr int32_t TRACKER_FULL_GAIN = 32768;
// Full volume on one side plays a sample at this fraction of its level.
constexpr float TRACKER_OUTPUT_LEVEL = 0.375f;

void StepEnvelopes(TrackerChannel* channel);
void UpdateTrackerVoice(const Module* module, TrackerChannel* channel);
// Silences every voice the tracker may have used.
void StopTrackerVoices();
