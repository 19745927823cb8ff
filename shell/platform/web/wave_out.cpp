// Wave-out over the page's Web Audio node: written headers queue up and the
// node's callback pulls them out in order through WebAudioPull, a header that
// begins and ends a loop being played dwLoops times from its start. The
// position counts what has reached the listener: frames handed to the node
// less the node buffer that still holds them. waveOutOpen makes the node,
// which plays silence until the first write; the page must hold a running
// audio context (started by the answer to the question), else the open fails
// and the program runs silent. Main thread: the node's callback runs there
// too, between the program's yields. Depends on web_page.js.
#include <emscripten/emscripten.h>
#include <string.h>

#include "shell/platform/web/web_page.h"

namespace {

constexpr int NODE_BUFFER_FRAMES = 2048;

}  // namespace

struct HWAVEOUT__ {
  bool in_use;
  WAVEFORMATEX format;
  bool started;  // playing since the first write after the open or the last reset
  WAVEHDR* queue_head;
  WAVEHDR* queue_tail;
  DWORD head_offset;  // bytes of the head already handed over in this pass
  DWORD loops_left;  // passes still to play of a looping head
  uint64_t data_bytes;  // sound handed to the node
  uint64_t silence_since_data;  // silence handed after the last sound
};

namespace {

HWAVEOUT__ wave_device = {};
// The node's pull buffer: 16-bit frames in the device's format.
int16_t pull_buffer[NODE_BUFFER_FRAMES * 2];

HWAVEOUT__* LiveDevice(HWAVEOUT handle) {
  return handle == &wave_device && wave_device.in_use ? &wave_device : nullptr;
}

void StartHead(HWAVEOUT__& device) {
  device.head_offset = 0;
  WAVEHDR* head = device.queue_head;
  if (head != nullptr && (head->dwFlags & WHDR_BEGINLOOP) != 0) {
    device.loops_left = head->dwLoops == 0 ? 1 : head->dwLoops;
  } else {
    device.loops_left = 1;
  }
}

void MarkDone(WAVEHDR* header) {
  header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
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
  while (device.in_use && device.started && left > 0 && device.queue_head != nullptr) {
    WAVEHDR* head = device.queue_head;
    uint32_t count = head->dwBufferLength - device.head_offset;
    if (count > left) count = left;
    memcpy(stream, head->lpData + device.head_offset, count);
    stream += count;
    left -= count;
    device.head_offset += count;
    device.data_bytes += count;
    if (count > 0) device.silence_since_data = 0;
    if (device.head_offset < head->dwBufferLength) continue;
    device.head_offset = 0;
    // An empty buffer has nothing to repeat; looping it would spin here.
    if ((head->dwFlags & WHDR_ENDLOOP) != 0 && device.loops_left > 1 &&
        head->dwBufferLength > 0) {
      --device.loops_left;
      continue;
    }
    device.queue_head = head->lpNext;
    if (device.queue_head == nullptr) device.queue_tail = nullptr;
    MarkDone(head);
    StartHead(device);
  }
  memset(stream, 0, left);
  if (device.started) device.silence_since_data += left;
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR,
                     DWORD_PTR, DWORD flags) {
  if (format == nullptr || handle == nullptr) return MMSYSERR_INVALPARAM;
  if (device_id != WAVE_MAPPER && device_id != 0) return MMSYSERR_BADDEVICEID;
  if (flags != CALLBACK_NULL) return MMSYSERR_INVALPARAM;  // completion is seen in dwFlags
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

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  if (LiveDevice(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || header_size < sizeof(WAVEHDR) || header->lpData == nullptr) {
    return MMSYSERR_INVALPARAM;
  }
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  if (LiveDevice(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || header_size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || header_size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
  header->lpNext = nullptr;
  if (device->queue_tail != nullptr) {
    device->queue_tail->lpNext = header;
    device->queue_tail = header;
  } else {
    device->queue_head = device->queue_tail = header;
    StartHead(*device);
  }
  device->started = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT time_size) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (time == nullptr || time_size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  // Silence handed after the last sound pushes it out of the node's buffer.
  uint32_t buffer_bytes = NodeBufferBytes(*device);
  uint64_t held = buffer_bytes > device->silence_since_data ? buffer_bytes - device->silence_since_data : 0;
  uint64_t heard = device->data_bytes > held ? device->data_bytes - held : 0;
  uint64_t frames = heard / device->format.nBlockAlign;
  switch (time->wType) {
    case TIME_SAMPLES:
      time->u.sample = static_cast<DWORD>(frames);
      break;
    case TIME_MS:
      time->u.ms = static_cast<DWORD>(frames * 1000 / device->format.nSamplesPerSec);
      break;
    default:
      time->wType = TIME_BYTES;
      time->u.cb = static_cast<DWORD>(heard);  // wraps at 2^32 as the platform's does
      break;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  // The node's callback runs on this thread, so it is not inside a pull now;
  // from here it plays silence until the next write.
  device->started = false;
  for (WAVEHDR* header = device->queue_head; header != nullptr;) {
    WAVEHDR* next = header->lpNext;
    MarkDone(header);
    header = next;
  }
  device->queue_head = device->queue_tail = nullptr;
  device->data_bytes = device->silence_since_data = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (device->queue_head != nullptr) return WAVERR_STILLPLAYING;
  web_audio_close();
  *device = HWAVEOUT__{};
  return MMSYSERR_NOERROR;
}
