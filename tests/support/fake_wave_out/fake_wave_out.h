// A wave-out device for tests: implements the waveOut* functions of the
// platform header, records the calls, fails to open on request and plays
// exactly as far as the test says. The test thread sets the position; the
// player thread reads it.
#pragma once

#include <stdint.h>

#include "shell/platform/platform.h"

enum FakeWaveOutCall : uint8_t {
  FAKE_WAVE_OPEN = 1,
  FAKE_WAVE_PREPARE,
  FAKE_WAVE_WRITE,
  FAKE_WAVE_RESET,
  FAKE_WAVE_UNPREPARE,
  FAKE_WAVE_CLOSE,
};

constexpr int FAKE_WAVE_LOG_SIZE = 64;

// What the program asked of the device, in order (waveOutGetPosition, called
// by the player thread, is only counted).
struct FakeWaveOutLog {
  FakeWaveOutCall calls[FAKE_WAVE_LOG_SIZE];
  int call_count;
  WAVEFORMATEX format;  // of the last open
  DWORD open_flags;
  UINT open_device_id;
  WAVEHDR written_header;  // copy of the header at the last write
  const int16_t* written_data;  // the buffer of the last write
};

// Back to a closed device that opens, with an empty log and position 0.
void FakeWaveOutReset();
// waveOutOpen returns `result` from now on (MMSYSERR_NOERROR to succeed).
void FakeWaveOutSetOpenResult(MMRESULT result);
// The byte count that waveOutGetPosition reports; opening sets it to 0.
void FakeWaveOutSetPosition(uint32_t bytes);
const FakeWaveOutLog& FakeWaveOutCalls();
int FakeWaveOutCallCount(FakeWaveOutCall call);
uint32_t FakeWaveOutPositionReads();
bool FakeWaveOutIsOpen();
