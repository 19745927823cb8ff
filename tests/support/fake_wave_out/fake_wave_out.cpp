// The fake wave-out device: one device record, a call log written on the main
// thread, and a play position that the test sets and the player thread reads.
#include "tests/support/fake_wave_out/fake_wave_out.h"

#include <atomic>
#include <string.h>

// Implements the waveOut calls over a single static device, so every successful open hands out the
// same handle. Control calls append to a log kept by the main thread, while the position and its
// read counter are atomics because the player thread polls them. Nothing plays or advances by
// itself: the position moves only when the test stores one, or when a reset or a successful open
// puts it back to 0.
struct HWAVEOUT__ {
  bool open;
};

namespace {

HWAVEOUT__ device = {};
FakeWaveOutLog call_log = {};
MMRESULT open_result = MMSYSERR_NOERROR;
std::atomic<uint32_t> position_bytes{0};
std::atomic<uint32_t> position_reads{0};

void Record(FakeWaveOutCall call) {
  // The count goes on past the 64 stored entries, so call_count may exceed the array size and
  // readers must bound their index by both.
  if (call_log.call_count < FAKE_WAVE_LOG_SIZE) call_log.calls[call_log.call_count] = call;
  call_log.call_count += 1;
}

}  // namespace

void FakeWaveOutReset() {
  device = {};
  memset(&call_log, 0, sizeof(call_log));
  open_result = MMSYSERR_NOERROR;
  position_bytes.store(0);
  position_reads.store(0);
}

void FakeWaveOutSetOpenResult(MMRESULT result) { open_result = result; }

void FakeWaveOutSetPosition(uint32_t bytes) { position_bytes.store(bytes, std::memory_order_release); }

const FakeWaveOutLog& FakeWaveOutCalls() { return call_log; }

int FakeWaveOutCallCount(FakeWaveOutCall call) {
  int count = 0;
  for (int i = 0; i < call_log.call_count && i < FAKE_WAVE_LOG_SIZE; ++i) count += call_log.calls[i] == call ? 1 : 0;
  return count;
}

uint32_t FakeWaveOutPositionReads() { return position_reads.load(std::memory_order_acquire); }

bool FakeWaveOutIsOpen() { return device.open; }

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR,
                     DWORD flags) {
  Record(FAKE_WAVE_OPEN);
  call_log.open_device_id = device_id;
  call_log.open_flags = flags;
  if (format != nullptr) call_log.format = *format;
  // A refused open is still logged with its arguments, but the device stays closed and the
  // caller's handle is not written.
  if (open_result != MMSYSERR_NOERROR) return open_result;
  device.open = true;
  position_bytes.store(0, std::memory_order_release);
  *out = &device;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT, LPWAVEHDR header, UINT) {
  Record(FAKE_WAVE_PREPARE);
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT, LPWAVEHDR header, UINT) {
  Record(FAKE_WAVE_UNPREPARE);
  header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT, LPWAVEHDR header, UINT) {
  Record(FAKE_WAVE_WRITE);
  call_log.written_header = *header;
  // Only the pointer is kept, so the samples can be read through it only while the caller's buffer
  // lives.
  call_log.written_data = reinterpret_cast<const int16_t*>(header->lpData);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT, LPMMTIME time, UINT) {
  position_reads.fetch_add(1, std::memory_order_acq_rel);
  // Other time formats leave the union untouched, though the read is counted and succeeds.
  if (time->wType == TIME_BYTES) time->u.cb = position_bytes.load(std::memory_order_acquire);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT) {
  Record(FAKE_WAVE_RESET);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  Record(FAKE_WAVE_CLOSE);
  if (handle != nullptr) handle->open = false;
  return MMSYSERR_NOERROR;
}
