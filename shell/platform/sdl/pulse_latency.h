// The latency that PulseAudio reports for this process's playback stream,
// which SDL does not pass on: the server's queue for the stream and the
// sink's own delay. A probe asks the server for it on a thread of its own
// and writes into the wave clock what the stream holds beyond the device
// buffer. Opened and closed by wave-out on the caller's thread; depends on
// SDL2 and on libpulse, loaded at run time (without it there is no probe).
#pragma once

#include <stdint.h>

#include "shell/platform/sdl/wave_clock.h"

struct PulseLatencyProbe;

// Starts a probe when SDL's audio runs on its PulseAudio driver; null
// otherwise, or when the server cannot be reached. `bytes_per_second` and
// `frame_bytes` are the device's format.
PulseLatencyProbe* StartPulseLatencyProbe(WaveClock* clock, uint32_t bytes_per_second,
                                          uint32_t frame_bytes);
// Stops the probe and frees it; a null probe is ignored.
void StopPulseLatencyProbe(PulseLatencyProbe* probe);

// One latency report turned into bytes held beyond the device buffer's
// measure: `latency_usec` was reported at the moment `counter` (SDL's
// performance counter, `counter_frequency` a second), with the stream's
// state in `reading` unchanged since before the request. Below 0 when the
// stream holds less than the device buffer. False when there is nothing to
// tell: no sound handed yet, or no counter frequency.
bool ExtraLatencyBytes(const WaveClockReading& reading, uint64_t latency_usec, uint64_t counter,
                       uint64_t counter_frequency, uint32_t bytes_per_second, int64_t* extra);
