// Wave-out's own PulseAudio playback stream (PulseAudio, or PipeWire through
// pipewire-pulse), whose own timing gives the heard position. Caller's thread
// (open, write, reset, close) and libpulse's (the queue is read there);
// libpulse is loaded at run time: without it or a server, SDL plays.
#pragma once

#include <stdint.h>

#include "shell/platform/common/wave_position.h"
#include "shell/platform/common/wave_queue.h"
#include "shell/platform/platform.h"

struct PulseStream;

// Whether wave-out is to try its own stream first: SDL_AUDIODRIVER unset or
// naming PulseAudio, whose server the stream reaches the same way. Any other
// driver it names is SDL's to run.
bool PulseStreamWanted();
// Connects and opens a corked stream in `format`, which takes its sound from
// `queue` (held under the stream's lock from then on). Null when libpulse is
// missing or no server answers within a second.
PulseStream* OpenPulseStream(const WAVEFORMATEX& format, WaveQueue* queue);
// Ends the stream and the connection and frees them; null is ignored.
void ClosePulseStream(PulseStream* stream);
// The queue is the stream's while it is open: held between these two.
void LockPulseStream(PulseStream* stream);
void UnlockPulseStream(PulseStream* stream);
// Under the lock: hands the stream what it asks for now of the queue's sound,
// and starts it if it is corked. Called after each header is appended.
void StartPulseStream(PulseStream* stream);
// Under the lock: drops what the server holds and opens a new corked stream
// whose count starts at 0 again, as waveOutReset does. False when the new
// stream could not be made (the position then stays where it was).
bool RestartPulseStream(PulseStream* stream);
// Under the lock: the bytes of the queue's sound heard by now, by the
// stream's timing; the clock it came from in `clock`. -1 while the stream
// has no timing yet (the position holds).
int64_t PulseStreamHeardBytes(PulseStream* stream, StreamClock* clock);
// The server's own name for itself ("PulseAudio (on PipeWire 0.3.65)"), for
// the line that says which clock the position uses.
const char* PulseServerName(const PulseStream* stream);
