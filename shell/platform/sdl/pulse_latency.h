// The latency that PulseAudio reports for this process's playback stream,
// which SDL does not pass on: the server's queue for the stream and the
// sink's own delay. A probe asks the server for it on a thread of its own
// and writes into the wave clock the origin that lays the heard position on
// the server's clock. Opened and closed by wave-out on the caller's thread; depends on
// SDL2 and on libpulse, loaded at run time (without it there is no probe).
#pragma once

#include <stdint.h>

#include "shell/platform/sdl/wave_clock.h"

struct PulseLatencyProbe;

// Starts a probe when SDL's audio runs on its PulseAudio driver; null
// otherwise, or when the server cannot be reached. `bytes_per_second` is the
// device's format's.
PulseLatencyProbe* StartPulseLatencyProbe(WaveClock* clock, uint32_t bytes_per_second);
// After a reset, which counts the sound from 0 again: the origin waits for the
// probe's next report, unless the probe has given up or never connected (or
// is null), when the device buffer's measure stays.
void PendPulseOrigin(PulseLatencyProbe* probe, WaveClock* clock);
// Stops the probe and frees it; a null probe is ignored.
void StopPulseLatencyProbe(PulseLatencyProbe* probe);

// The heard origin (wave_clock.h) that one latency report gives:
// `latency_usec` held by the stream at the moment `counter` (SDL's
// performance counter, `counter_frequency` a second), with the stream's
// state in `reading` unchanged since before the request. False when the
// moment tells nothing: none of the sound heard yet, or all of it.
bool ReportedOrigin(const WaveClockReading& reading, uint64_t latency_usec, uint64_t counter,
                    uint64_t counter_frequency, uint32_t bytes_per_second, int64_t* origin);
