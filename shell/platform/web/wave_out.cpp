// Wave-out over the page's AudioWorklet node (page/audio_feed.js): written
// headers queue up (common/wave_queue.h), and each report of the node hands
// it the queued sound up to half a second past the frame at the speaker, so
// a main thread that is late by less than that costs nothing, and one that
// is later leaves the node playing silence, never a block again. The
// position is the frame at the speaker by the audio context's clock and
// output latency, within what was handed over and never going back.
// waveOutOpen makes the node; the page must hold a running audio context
// with the worklet loaded (the answer to the question starts both), else the
// open fails and the program runs silent. Main thread: the node's reports
// arrive there too, between the program's yields. Depends on web_page.js.
#include <emscripten/emscripten.h>

#include "shell/platform/common/wave_position.h"
#include "shell/platform/common/wave_queue.h"
#include "shell/platform/web/web_page.h"

namespace {

// How far ahead of the speaker the node is fed: longer than the page's
// longest frame, so that only a stalled page runs it dry.
constexpr uint32_t FEED_LEAD_MS = 500;
// Sound is copied to the node in pieces of at most this many frames.
constexpr int FEED_PIECE_FRAMES = 2048;

}  // namespace

struct HWAVEOUT__ {
  bool in_use;
  WAVEFORMATEX format;
  WaveQueue queue;
  uint64_t reported_bytes;  // the position last handed to the program
};

namespace {

HWAVEOUT__ wave_device = {};
int16_t feed_buffer[FEED_PIECE_FRAMES * 2];

HWAVEOUT__* LiveDevice(HWAVEOUT handle) {
  return handle == &wave_device && wave_device.in_use ? &wave_device : nullptr;
}

bool FormatSupported(const WAVEFORMATEX* format) {
  // The node is fed 16-bit frames; the rate is the audio context's.
  if (format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16) return false;
  if (format->nChannels < 1 || format->nChannels > 2) return false;
  if (format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 192000) return false;
  return format->nBlockAlign == format->nChannels * 2;
}

// The speaker's position in bytes of this device's sound, within what was
// handed over; not yet held against earlier reports.
uint64_t SpeakerBytes(const HWAVEOUT__& device) {
  int64_t frames = static_cast<int64_t>(web_audio_heard_frames());
  return ReportedHeardBytes(frames * device.format.nBlockAlign, device.queue.data_bytes, 0,
                            device.format.nBlockAlign);
}

// Where the feed stops for now: the lead past the speaker; and, while a
// looping buffer plays, no more than half of it past the position the
// program last read, since the program refills the loop behind that
// position and only what lies less than one pass ahead of it is new.
uint64_t FeedLimitBytes(const HWAVEOUT__& device) {
  uint32_t frame_bytes = device.format.nBlockAlign;
  uint64_t lead = static_cast<uint64_t>(device.format.nSamplesPerSec) * FEED_LEAD_MS / 1000 * frame_bytes;
  uint64_t limit = SpeakerBytes(device) + lead;
  const WAVEHDR* head = device.queue.head;
  if (head != nullptr && (head->dwFlags & WHDR_ENDLOOP) != 0 && device.queue.loops_left > 1) {
    uint64_t half = head->dwBufferLength / 2;
    half -= half % frame_bytes;
    if (device.reported_bytes + half < limit) limit = device.reported_bytes + half;
  }
  return limit;
}

}  // namespace

// Called by the page at each report of the node: tops its lead up.
extern "C" EMSCRIPTEN_KEEPALIVE void WebAudioFeed() {
  HWAVEOUT__& device = wave_device;
  if (!device.in_use) return;
  uint32_t frame_bytes = device.format.nBlockAlign;
  uint64_t limit = FeedLimitBytes(device);
  while (device.queue.data_bytes < limit) {
    uint64_t want = limit - device.queue.data_bytes;
    uint32_t piece = FEED_PIECE_FRAMES * frame_bytes;
    if (want < piece) piece = static_cast<uint32_t>(want);
    uint32_t taken = TakeWaveSound(device.queue, reinterpret_cast<uint8_t*>(feed_buffer), piece);
    if (taken < frame_bytes) break;  // the queue has run dry
    web_audio_post(feed_buffer, static_cast<int>(taken / frame_bytes));
  }
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR,
                     DWORD_PTR, DWORD flags) {
  MMRESULT checked = CheckWaveOpen(handle, device_id, format, flags);
  if (checked != MMSYSERR_NOERROR) return checked;
  if (!FormatSupported(format)) return WAVERR_BADFORMAT;
  if (wave_device.in_use) return MMSYSERR_ALLOCATED;
  wave_device = HWAVEOUT__{};
  wave_device.format = *format;
  if (web_audio_open(static_cast<int>(format->nSamplesPerSec), format->nChannels) == 0) {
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

// Read between reports, it moves on with the context's clock.
uint64_t HeardWaveBytes(HWAVEOUT handle) {
  HWAVEOUT__& device = *LiveDevice(handle);
  int64_t frames = static_cast<int64_t>(web_audio_heard_frames());
  device.reported_bytes = ReportedHeardBytes(frames * device.format.nBlockAlign, device.queue.data_bytes,
                                             device.reported_bytes, device.format.nBlockAlign);
  return device.reported_bytes;
}

// The position as waveOutGetPosition gives it, in frames, for the page's
// tests and benchmark to hold against the sound server's clock; -1 with no
// device open.
extern "C" EMSCRIPTEN_KEEPALIVE double WebAudioPosition() {
  if (!wave_device.in_use) return -1.0;
  return static_cast<double>(HeardWaveBytes(&wave_device) / wave_device.format.nBlockAlign);
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  MMRESULT accepted = AcceptWaveHeader(handle, header, header_size);
  if (accepted != MMSYSERR_NOERROR) return accepted;
  AppendWaveHeader(LiveDevice(handle)->queue, header);
  WebAudioFeed();  // the lead at once, not at the node's next report
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  // The node drops what it holds; the sound counts from 0 again.
  ClearWaveQueue(device->queue);
  device->reported_bytes = 0;
  web_audio_reset();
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
