// Wave-out's own PulseAudio playback stream (PulseAudio, or PipeWire through
// pipewire-pulse), whose own timing gives the heard position. Caller's thread
// (open, write, reset, close, position) and libpulse's (the queue is read
// there); libpulse is loaded at run time: without it or a server, SDL plays.
// No call waits on the server longer than PULSE_DEADLINE_MS.
#pragma once

#include <stdint.h>

#include <mutex>

#include "shell/platform/common/wave_position.h"
#include "shell/platform/common/wave_queue.h"
#include "shell/platform/platform.h"

struct PulseStream;

// The longest any call here waits for the server: a server that hangs
// (stopped, or starved) must not hold a reset, a close or the exit.
constexpr uint32_t PULSE_DEADLINE_MS = 250;

// Whether wave-out is to try its own stream first: SDL_AUDIODRIVER unset or
// naming PulseAudio among its drivers, whose server the stream reaches the
// same way. A list without it is SDL's to run.
bool PulseStreamWanted();
// Connects and opens a corked stream in `format` within PULSE_DEADLINE_MS.
// It takes its sound from `queue`, held under `queue_lock` (libpulse's thread
// takes that lock inside the stream's own), once attached. Null when libpulse
// is missing or no server answers in time; then `timed_out` (when given)
// says whether a server was there and did not answer by the deadline.
PulseStream* OpenPulseStream(const WAVEFORMATEX& format, WaveQueue* queue, std::mutex* queue_lock,
                             bool* timed_out);
// Ends the stream and the connection and frees them, without waiting on the
// server; null is ignored. Not under the stream's lock.
void ClosePulseStream(PulseStream* stream);
// The stream's lock (libpulse's loop lock), held by every call below.
void LockPulseStream(PulseStream* stream);
void UnlockPulseStream(PulseStream* stream);
// From here on the stream takes the queue's sound as the server asks for it
// (a stream opened while another output plays the queue waits for this).
void AttachPulseStream(PulseStream* stream);
// Hands the stream what it asks for now of the queue's sound, and starts it
// if it is corked. Called after each header is appended.
void StartPulseStream(PulseStream* stream);
// Drops what the server holds and opens a new corked stream whose count
// starts at 0 again, as waveOutReset does, within PULSE_DEADLINE_MS. False
// when the new stream could not be made, or the server is already late with
// an answer (the stream is then lost).
bool RestartPulseStream(PulseStream* stream);
// The bytes of the queue's sound heard by now, by the stream's timing; the
// clock it came from in `clock`. -1 while the stream has no timing yet (the
// position holds). Also asks the server for fresh timing now and then, which
// is how a server that stopped answering is noticed.
int64_t PulseStreamHeardBytes(PulseStream* stream, StreamClock* clock);

// Whether the server still plays the stream.
enum PulseLoss {
  PULSE_ANSWERING,
  PULSE_CLOSED,  // the connection or the stream ended (the server went away)
  PULSE_SILENT,  // a timing request went unanswered for PULSE_SILENT_MS
};
constexpr uint32_t PULSE_SILENT_MS = 400;
PulseLoss PulseStreamLoss(PulseStream* stream);

// The server's own name for itself ("PulseAudio (on PipeWire 0.3.65)"), for
// the lines that say which clock the position uses.
const char* PulseServerName(const PulseStream* stream);
