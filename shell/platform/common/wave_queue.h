// The queue of written wave-out headers that the SDL and browser backends
// share, and the checks of their waveOut calls: headers play in order, one
// that begins and ends a loop dwLoops times from its start. Whoever calls
// these holds the queue (the SDL backend under its device's lock); no state
// of its own. waveOutPrepareHeader, waveOutUnprepareHeader and
// waveOutGetPosition are here whole, over the two hooks at the end.
#pragma once

#include <stdint.h>

#include "shell/platform/platform.h"

struct WaveQueue {
  WAVEHDR* head;
  WAVEHDR* tail;
  DWORD head_offset;  // bytes of the head already handed over in this pass
  DWORD loops_left;  // passes still to play of a looping head
  uint64_t data_bytes;  // sound handed to the device
  uint64_t silence_since_data;  // silence handed after the last sound
};

// The checks of waveOutOpen before the format: a handle to fill, the one
// device, no completion callback. MMSYSERR_NOERROR when they hold.
MMRESULT CheckWaveOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD flags);
// Checks the device and the header that waveOutWrite is given and marks the
// header queued; MMSYSERR_NOERROR when it may be appended.
MMRESULT AcceptWaveHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size);
// Puts an accepted header at the end of the queue.
void AppendWaveHeader(WaveQueue& queue, WAVEHDR* header);
// Copies up to `length` bytes of queued sound to `stream` (or passes over
// them, for a null `stream`: played with no output to hear them), marking
// each header done once it has played; returns the bytes taken, which fall
// short of `length` only when the queue has run dry.
uint32_t TakeWaveSound(WaveQueue& queue, uint8_t* stream, uint32_t length);
// Gives back up to `length` of the bytes last taken from the head, so that
// they are taken again (an output that went away held them unheard): within
// the head only, and across its loop start while it has loops to give back.
// Returns the bytes given back.
uint32_t GiveBackWaveSound(WaveQueue& queue, uint32_t length);
// The length of the head when it loops (the output ring), else 0: an output
// is never handed more than part of it ahead of the ear, since the rest is
// what its writer refills behind the ear.
uint32_t LoopingHeadBytes(const WaveQueue& queue);
// Marks every queued header done and empties the queue, as waveOutReset does;
// the sound counts from 0 again.
void ClearWaveQueue(WaveQueue& queue);

// From the backend: the format of an open device of its own, or null for a
// stale or foreign handle.
const WAVEFORMATEX* LiveWaveFormat(HWAVEOUT handle);
// From the backend: the bytes of sound of the open device that have reached
// the listener, by wave_position.h's arithmetic.
uint64_t HeardWaveBytes(HWAVEOUT handle);
