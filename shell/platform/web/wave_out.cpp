// Wave-out over the page's Web Audio node: written headers queue up
// (common/wave_queue.h) and the node's callback pulls them out in order
// through WebAudioPull. The position counts what has reached the listener:
// frames handed to the node less the node buffer that still holds them.
// waveOutOpen makes the node, which plays silence until the first write; the
// page must hold a running audio context (started by the answer to the
// question), else the open fails and the program runs silent. Main thread:
// the node's callback runs there too, between the program's yields. Depends
// on web_page.js.
#include <emscripten/emscripten.h>
#include <string.h>

#include "shell/platform/common/wave_position.h"
#include "shell/platform/common/wave_queue.h"
#include "shell/platform/web/web_page.h"

namespace {

constexpr int NODE_BUFFER_FRAMES = 2048;

}  // namespace

struct HWAVEOUT__ {
  bool in_use;
  WAVEFORMATEX format;
  bool started;  // playing since the first write after the open or the last reset
  WaveQueue queue;
};

namespace {

HWAVEOUT__ wave_device = {};
// The node's pull buffer: 16-bit frames in the device's format.
int16_t pull_buffer[NODE_BUFFER_FRAMES * 2];

HWAVEOUT__* LiveDevice(HWAVEOUT handle) {
  return handle == &wave_device && wave_device.in_use ? &wave_device : nullptr;
}

uint32_t NodeBufferBytes(const HWAVEOUT__& device) {
  return static_cast<uint32_t>(NODE_BUFFER_FRAMES) * device.format.nBlockAlign;
}

bool FormatSupported(const WAVEFORMATEX* format) {
  // The node is fed 16-bit frames; the rate is the audio context's.
  if (format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16) return false;
  if (format->nChannels < 1 || format->nChannels > 2) return false;
  if (format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 192000) return false;
  return format->nBlockAlign == format->nChannels * 2;
}

}  // namespace

// Called by the node for each buffer it plays: fills `frames` frames of the
// pull buffer, sound first and silence after it.
extern "C" EMSCRIPTEN_KEEPALIVE void WebAudioPull(int frames) {
  HWAVEOUT__& device = wave_device;
  if (frames > NODE_BUFFER_FRAMES) frames = NODE_BUFFER_FRAMES;
  uint32_t left = static_cast<uint32_t>(frames) * device.format.nBlockAlign;
  uint8_t* stream = reinterpret_cast<uint8_t*>(pull_buffer);
  uint32_t filled = 0;
  if (device.in_use && device.started) filled = TakeWaveSound(device.queue, stream, left);
  memset(stream + filled, 0, left - filled);
  if (device.started) device.queue.silence_since_data += left - filled;
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR,
                     DWORD_PTR, DWORD flags) {
  MMRESULT checked = CheckWaveOpen(handle, device_id, format, flags);
  if (checked != MMSYSERR_NOERROR) return checked;
  if (!FormatSupported(format)) return WAVERR_BADFORMAT;
  if (wave_device.in_use) return MMSYSERR_ALLOCATED;
  wave_device = HWAVEOUT__{};
  wave_device.format = *format;
  if (web_audio_open(static_cast<int>(format->nSamplesPerSec), format->nChannels, pull_buffer,
                     NODE_BUFFER_FRAMES) == 0) {
    return MMSYSERR_NODRIVER;
  }
  wave_device.in_use = true;
  *handle = &wave_device;
  return MMSYSERR_NOERROR;
}

const WAVEFORMATEX* LiveWaveFormat(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  return device != nullptr ? &device->format : nullptr;
}

// Silence handed after the last sound pushes it out of the node's buffer.
uint64_t HeardWaveBytes(HWAVEOUT handle) {
  const HWAVEOUT__& device = *LiveDevice(handle);
  return HeardBytes(device.queue.data_bytes, device.queue.silence_since_data,
                    NodeBufferBytes(device));
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  MMRESULT accepted = AcceptWaveHeader(handle, header, header_size);
  if (accepted != MMSYSERR_NOERROR) return accepted;
  HWAVEOUT__* device = LiveDevice(handle);
  AppendWaveHeader(device->queue, header);
  device->started = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  // The node's callback runs on this thread, so it is not inside a pull now;
  // from here it plays silence until the next write.
  device->started = false;
  ClearWaveQueue(device->queue);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (device->queue.head != nullptr) return WAVERR_STILLPLAYING;
  web_audio_close();
  *device = HWAVEOUT__{};
  return MMSYSERR_NOERROR;
}
