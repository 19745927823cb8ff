// The arithmetic of the wave-out play position: how much of the sound handed
// to the device has reached the listener, how that moves on between two
// callbacks, and the 32-bit counts that waveOutGetPosition makes of it. Any
// thread; no state.
#pragma once

#include <stdint.h>

#include "shell/platform/platform.h"

// Bytes of sound heard: those handed to the device less the part of them
// still held in the device buffer. Silence handed after the last sound pushes
// that sound out of the buffer, so it counts as heard. Never below 0.
uint64_t HeardBytes(uint64_t sound_bytes, uint64_t silence_since_sound,
                    uint32_t device_buffer_bytes);

// Bytes that play in the time from one reading of a counter to a later one
// (`counter_frequency` counts a second); 0 when `to` is not after `from`.
uint64_t ElapsedBytes(uint64_t from, uint64_t to, uint64_t counter_frequency,
                      uint32_t bytes_per_second);

// The heard position by the device buffer's measure, at a moment after a
// callback: the callback's own figure moved on with the clock
// (`elapsed_bytes` since the callback), so it is smooth rather than a step
// per device buffer, and no further than the sound handed over.
uint64_t BufferHeardBytes(uint64_t heard_at_callback, uint64_t elapsed_bytes,
                          uint64_t sound_bytes);

// The position handed out: `heard` (from either measure) in whole frames of
// `frame_bytes`, between 0 and the sound handed over, and never below what
// was reported before, so a late callback or a report that moves the origin
// back holds it still instead of moving it back.
uint64_t ReportedHeardBytes(int64_t heard, uint64_t sound_bytes, uint64_t reported_before,
                            uint32_t frame_bytes);

// Where the heard position of a stream that keeps its own timing comes from:
// the stream's report of what it holds; that report saying the stream ran
// dry (it holds none of what it was handed); the fill of its buffer, where
// the report says nothing; or nowhere yet (the position holds).
enum StreamClock { STREAM_CLOCK_TIMING, STREAM_CLOCK_DRY, STREAM_CLOCK_BUFFER, STREAM_CLOCK_NONE };

// The sound heard by a stream's report that it still holds `latency_usec` of
// the `sound_bytes` handed to it (`timing_known` false while it has reported
// nothing): the sound less that, never below 0. A stream that ran dry
// (`dry`: it reports no latency where it has reported some before) has
// played all of it. A report of no latency from a stream that has never
// reported any while it was handed sound is not a measurement (a server
// that does not count its own queue says 0): the stream is then taken to hold
// `buffer_bytes`, the fill it keeps. -1, with STREAM_CLOCK_NONE, while there
// is no report. Not yet whole frames, nor kept from going back
// (ReportedHeardBytes does that).
int64_t StreamHeardBytes(uint64_t sound_bytes, bool timing_known, bool dry, uint64_t latency_usec,
                         uint32_t bytes_per_second, uint32_t buffer_bytes, StreamClock* clock);

// The heard position while no output answers: the last position that moved,
// `moved_bytes`, moved on by the clock since (`elapsed_bytes`), so that the
// music and the looks go on at their pace until an output plays again.
uint64_t WallClockHeardBytes(uint64_t moved_bytes, uint64_t elapsed_bytes);

// Whether a stream's timing report can be laid on the clock: the server
// counts the sink's own buffer (`sink_usec`) in the stream's time only once
// the sink has been handed more sound than that since the stream last ran
// dry (`since_underrun_bytes`, negative when it has been handed none). An
// earlier report makes the time start from 0 at once, ahead of the ear by
// the sink's latency. A sink that reports no buffer has nothing to wait for.
bool StreamTimingSettled(int64_t since_underrun_bytes, uint64_t sink_usec, uint32_t bytes_per_second);

// Fills `time` with the heard position in the unit it asks for (bytes,
// samples or milliseconds; any other unit falls back to bytes and says so).
// The counts are DWORDs that wrap at 2^32 as the platform's own do, so
// callers that difference them as DWORDs stay right across the wrap.
void ReportPosition(uint64_t heard_bytes, const WAVEFORMATEX& format, MMTIME* time);
