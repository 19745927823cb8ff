// Wave-out over an SDL audio device: written headers queue up
// (common/wave_queue.h) and SDL's audio thread copies them out in order. The
// position counts what has reached the listener: bytes handed to the device
// less the device buffer that still holds them, as of the last callback,
// moved on by the clock since then (so it is smooth, not a step per buffer);
// or, where the backend reports what it holds (PulseAudio's queue and sink,
// pulse_latency.h), the clock laid on those reports.
// waveOutOpen opens the SDL device, paused, so that the first
// write only has to start it (the output stream writes inside the frame that
// starts the music); a reset pauses it again and waveOutClose closes it. SDL
// plays silence while a device is paused, so SDL's disk driver records whole
// device buffers of silence before the first write. Any thread may call
// these; the callback runs on SDL's audio thread. Depends on SDL2.
#include <SDL.h>
#include <atomic>
#include <string.h>

#include "shell/platform/common/record_table.h"
#include "shell/platform/common/wave_position.h"
#include "shell/platform/common/wave_queue.h"
#include "shell/platform/platform.h"
#include "shell/platform/sdl/pulse_latency.h"
#include "shell/platform/sdl/wave_clock.h"

namespace {

constexpr int MAX_WAVE_DEVICES = 4;
constexpr Uint16 DEVICE_BUFFER_FRAMES = 1024;
constexpr int CLOCK_READ_TRIES = 1000;

}  // namespace

struct HWAVEOUT__ {
  bool in_use;
  WAVEFORMATEX format;
  SDL_AudioDeviceID device;  // open from waveOutOpen to waveOutClose
  Uint32 device_buffer_bytes;
  uint32_t bytes_per_second;
  bool started;  // unpaused by a write since the open or the last reset
  // Audio thread while the device is open; the caller's thread otherwise.
  WaveQueue queue;
  WaveClock clock;  // written by the audio thread, read by anyone
  PulseLatencyProbe* latency_probe;  // null unless SDL plays through PulseAudio
};

namespace {

HWAVEOUT__ wave_devices[MAX_WAVE_DEVICES];

HWAVEOUT__* LiveDevice(HWAVEOUT handle) { return LiveRecord(wave_devices, handle); }

// Audio thread, or any thread while the device is paused under its lock.
void PublishClock(HWAVEOUT__& device, uint64_t counter) {
  WaveClock& clock = device.clock;
  clock.sequence.fetch_add(1, std::memory_order_acq_rel);
  const WaveQueue& queue = device.queue;
  clock.sound_bytes.store(queue.data_bytes, std::memory_order_release);
  clock.silence_since_sound.store(queue.silence_since_data, std::memory_order_release);
  clock.heard_at_callback.store(
      HeardBytes(queue.data_bytes, queue.silence_since_data, device.device_buffer_bytes),
      std::memory_order_release);
  clock.callback_counter.store(counter, std::memory_order_release);
  clock.sequence.fetch_add(1, std::memory_order_acq_rel);
}

// The position now: a consistent reading of the clock, smoothed, and kept
// from going back even when two threads ask at once. A callback that writes
// meanwhile is waited out a little, then the last position stands: the
// caller may run at a real-time priority above the audio thread, and on one
// core its spinning would keep that thread from ever finishing the write.
uint64_t HeardBytesNow(HWAVEOUT__& device) {
  WaveClock& clock = device.clock;
  WaveClockReading reading = {};
  int tries = 0;
  while (!ReadWaveClock(clock, &reading)) {
    if (++tries == CLOCK_READ_TRIES) return clock.reported_bytes.load(std::memory_order_acquire);
  }
  uint64_t now = SDL_GetPerformanceCounter();
  uint64_t reported = clock.reported_bytes.load(std::memory_order_acquire);
  int64_t origin = clock.heard_origin.load(std::memory_order_acquire);
  int64_t heard = 0;
  if (origin == ORIGIN_PENDING) {
    heard = static_cast<int64_t>(reported);
  } else if (origin == ORIGIN_NONE) {
    // A paused device calls no more back; what it had is heard by now, and
    // the cap at the sound handed over keeps the clock from running past it.
    uint64_t elapsed = ElapsedBytes(reading.callback_counter, now, SDL_GetPerformanceFrequency(),
                                    device.bytes_per_second);
    heard = static_cast<int64_t>(
        BufferHeardBytes(reading.heard_at_callback, elapsed, reading.sound_bytes));
  } else {
    heard = origin + CounterBytes(now, SDL_GetPerformanceFrequency(), device.bytes_per_second);
  }
  for (;;) {
    uint64_t position =
        ReportedHeardBytes(heard, reading.sound_bytes, reported, device.format.nBlockAlign);
    if (position == reported ||
        clock.reported_bytes.compare_exchange_weak(reported, position, std::memory_order_acq_rel)) {
      return position;
    }
  }
}

void ResetClock(HWAVEOUT__& device) {
  PublishClock(device, SDL_GetPerformanceCounter());
  device.clock.reported_bytes.store(0, std::memory_order_release);
}

void SDLCALL FeedDevice(void* user_data, Uint8* stream, int length) {
  HWAVEOUT__& device = *static_cast<HWAVEOUT__*>(user_data);
  Uint32 filled = TakeWaveSound(device.queue, stream, static_cast<Uint32>(length));
  Uint32 left = static_cast<Uint32>(length) - filled;
  if (left > 0) {
    memset(stream + filled, device.format.wBitsPerSample == 8 ? 0x80 : 0, left);
    device.queue.silence_since_data += left;
  }
  PublishClock(device, SDL_GetPerformanceCounter());
}

SDL_AudioSpec WantedSpec(HWAVEOUT__& device) {
  SDL_AudioSpec want = {};
  want.freq = static_cast<int>(device.format.nSamplesPerSec);
  want.format = device.format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(device.format.nChannels);
  want.samples = DEVICE_BUFFER_FRAMES;
  want.callback = FeedDevice;
  want.userdata = &device;
  return want;
}

// SDL converts to whatever the hardware takes, so the device always runs in
// the audio format that waveOutOpen was given.
SDL_AudioDeviceID OpenSdlDevice(HWAVEOUT__& device, Uint32* buffer_bytes) {
  SDL_AudioSpec want = WantedSpec(device);
  SDL_AudioSpec have = {};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id != 0) *buffer_bytes = have.size;
  return id;
}

void CloseSdlDevice(HWAVEOUT__& device) {
  if (device.device != 0) SDL_CloseAudioDevice(device.device);
  device.device = 0;
}

bool FormatSupported(const WAVEFORMATEX* format) {
  if (format->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format->nChannels < 1 || format->nChannels > 2) return false;
  if (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) return false;
  if (format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 192000) return false;
  return format->nBlockAlign == format->nChannels * format->wBitsPerSample / 8;
}

}  // namespace

const WAVEFORMATEX* LiveWaveFormat(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  return device != nullptr ? &device->format : nullptr;
}

uint64_t HeardWaveBytes(HWAVEOUT handle) { return HeardBytesNow(*LiveDevice(handle)); }

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR,
                     DWORD_PTR, DWORD flags) {
  MMRESULT checked = CheckWaveOpen(handle, device_id, format, flags);
  if (checked != MMSYSERR_NOERROR) return checked;
  if (!FormatSupported(format)) return WAVERR_BADFORMAT;
  HWAVEOUT__* device = FirstFreeRecord(wave_devices);
  if (device == nullptr) return MMSYSERR_ALLOCATED;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MMSYSERR_NODRIVER;
  device->format = *format;
  device->queue = WaveQueue{};
  device->started = false;
  device->clock.heard_origin.store(ORIGIN_NONE);
  ResetClock(*device);
  // SDL opens a device paused; it stays so until the first write.
  device->device = OpenSdlDevice(*device, &device->device_buffer_bytes);
  if (device->device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_BADDEVICEID;
  }
  // The byte rate from the rate and the frame size: the format's own average
  // is not trusted (ReportPosition says why).
  device->bytes_per_second = format->nSamplesPerSec * format->nBlockAlign;
  // Pending before the probe's thread runs, so its first report is not
  // overwritten; without a probe there is nothing to wait for.
  device->clock.heard_origin.store(ORIGIN_PENDING);
  device->latency_probe = StartPulseLatencyProbe(&device->clock, device->bytes_per_second);
  if (device->latency_probe == nullptr) device->clock.heard_origin.store(ORIGIN_NONE);
  device->in_use = true;
  *handle = device;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  MMRESULT accepted = AcceptWaveHeader(handle, header, header_size);
  if (accepted != MMSYSERR_NOERROR) return accepted;
  HWAVEOUT__* device = LiveDevice(handle);
  SDL_LockAudioDevice(device->device);
  AppendWaveHeader(device->queue, header);
  SDL_UnlockAudioDevice(device->device);
  if (!device->started) {
    SDL_PauseAudioDevice(device->device, 0);
    device->started = true;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  // Not every SDL backend takes the device's lock to pause (PipeWire's
  // callback tests the pause flag before it locks), so the queue is taken
  // back under the lock itself: a callback under way finishes first, and one
  // that comes after finds nothing queued and plays silence.
  SDL_PauseAudioDevice(device->device, 1);
  SDL_LockAudioDevice(device->device);
  device->started = false;
  ClearWaveQueue(device->queue);
  ResetClock(*device);
  // The sound counts from 0 again: the origin of the sound before is void
  // until the probe reports on the new one.
  if (device->latency_probe != nullptr) device->clock.heard_origin.store(ORIGIN_PENDING);
  SDL_UnlockAudioDevice(device->device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (device->queue.head != nullptr) return WAVERR_STILLPLAYING;
  StopPulseLatencyProbe(device->latency_probe);
  device->latency_probe = nullptr;
  CloseSdlDevice(*device);
  device->in_use = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return MMSYSERR_NOERROR;
}
