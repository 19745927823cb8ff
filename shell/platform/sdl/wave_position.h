// The arithmetic of the wave-out play position: how much of the sound handed
// to the SDL device has reached the listener, and the 32-bit counts that
// waveOutGetPosition makes of it. Any thread; no state.
#pragma once

#include <stdint.h>

#include "shell/platform/platform.h"

// Bytes of sound heard: those handed to the device less the part of them
// still held in the device buffer. Silence handed after the last sound pushes
// that sound out of the buffer, so it counts as heard. Never below 0.
uint64_t HeardBytes(uint64_t sound_bytes, uint64_t silence_since_sound,
                    uint32_t device_buffer_bytes);

// Fills `time` with the heard position in the unit it asks for (bytes,
// samples or milliseconds; any other unit falls back to bytes and says so).
// The counts are DWORDs that wrap at 2^32 as the platform's own do, so
// callers that difference them as DWORDs stay right across the wrap.
void ReportPosition(uint64_t heard_bytes, const WAVEFORMATEX& format, MMTIME* time);
