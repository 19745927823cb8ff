// Wave-out over the intro's own PulseAudio stream where a PulseAudio server
// answers (PulseAudio, or PipeWire's pipewire-pulse; pulse_stream.h), else over
// an SDL audio device. Either way written headers queue up
// (common/wave_queue.h) and the backend's thread copies them out in order.
// The position counts what has reached the listener. On the stream: what was
// handed over less what the stream's own timing says it still holds. On an
// SDL device: bytes handed to the device less the device buffer that still
// holds them, as of the last callback, moved on by the clock since then (so
// it is smooth, not a step per buffer); or, where SDL's backend reports what
// it holds (PulseAudio's queue and sink, pulse_latency.h), the clock laid on
// those reports. Which clock it is goes to stderr once.
// waveOutOpen opens the stream or device corked or paused, so that the first
// write only has to start it (the output stream writes inside the frame that
// starts the music); a reset stops it again and waveOutClose closes it. SDL
// plays silence while a device is paused, so SDL's disk driver records whole
// device buffers of silence before the first write. Any thread may call
// these; the callback runs on SDL's audio thread or libpulse's. Depends on
// SDL2 (and libpulse, loaded at run time).
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "shell/platform/common/record_table.h"
#include "shell/platform/common/wave_position.h"
#include "shell/platform/common/wave_queue.h"
#include "shell/platform/platform.h"
#include "shell/platform/sdl/pulse_latency.h"
#include "shell/platform/sdl/pulse_stream.h"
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
  // The intro's own stream; when set, there is no SDL device and the queue
  // is held under the stream's lock.
  PulseStream* pulse_stream;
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

// The clocks the position may use, each said on stderr the first time it is
// used (so a stream whose timing turns out to report nothing says so too).
enum HeardClock { CLOCK_STREAM_TIMING, CLOCK_STREAM_BUFFER, CLOCK_SDL_BUFFER, CLOCK_SDL_REPORTS };

void SayClock(HeardClock kind, const char* detail) {
  static std::atomic<uint32_t> said{0};
  static const char* const WHAT[] = {
      "follows the timing of the intro's own stream on ",
      "is the fill of the intro's stream's buffer (the server reports no latency) on ",
      "is SDL's device buffer measure, SDL driver ",
      "follows PulseAudio's reports on SDL's stream, SDL driver ",
  };
  uint32_t bit = 1u << kind;
  if ((said.fetch_or(bit, std::memory_order_acq_rel) & bit) != 0) return;
  fprintf(stderr, "snowfield: sound: the heard position %s%s\n", WHAT[kind],
          detail != nullptr ? detail : "?");
}

// The position handed out: `heard` in whole frames, capped at the sound,
// kept from going back even when two threads ask at once.
uint64_t ReportHeard(HWAVEOUT__& device, int64_t heard, uint64_t sound_bytes) {
  WaveClock& clock = device.clock;
  uint64_t reported = clock.reported_bytes.load(std::memory_order_acquire);
  for (;;) {
    uint64_t position = ReportedHeardBytes(heard, sound_bytes, reported, device.format.nBlockAlign);
    if (position == reported ||
        clock.reported_bytes.compare_exchange_weak(reported, position, std::memory_order_acq_rel)) {
      return position;
    }
  }
}

uint64_t StreamHeardBytesNow(HWAVEOUT__& device) {
  LockPulseStream(device.pulse_stream);
  StreamClock source = STREAM_CLOCK_NONE;
  int64_t heard = PulseStreamHeardBytes(device.pulse_stream, &source);
  uint64_t sound_bytes = device.queue.data_bytes;
  UnlockPulseStream(device.pulse_stream);
  if (source == STREAM_CLOCK_TIMING) {
    SayClock(CLOCK_STREAM_TIMING, PulseServerName(device.pulse_stream));
  } else if (source == STREAM_CLOCK_BUFFER) {
    SayClock(CLOCK_STREAM_BUFFER, PulseServerName(device.pulse_stream));
  }
  if (heard < 0) return device.clock.reported_bytes.load(std::memory_order_acquire);
  return ReportHeard(device, heard, sound_bytes);
}

// The position on an SDL device now: a consistent reading of the clock,
// smoothed. A callback that writes meanwhile is waited out a little, then the
// last position stands: the caller may run at a real-time priority above the
// audio thread, and on one core its spinning would keep that thread from ever
// finishing the write.
uint64_t HeardBytesNow(HWAVEOUT__& device) {
  if (device.pulse_stream != nullptr) return StreamHeardBytesNow(device);
  WaveClock& clock = device.clock;
  WaveClockReading reading = {};
  int tries = 0;
  while (!ReadWaveClock(clock, &reading)) {
    if (++tries == CLOCK_READ_TRIES) return clock.reported_bytes.load(std::memory_order_acquire);
  }
  uint64_t now = SDL_GetPerformanceCounter();
  int64_t origin = clock.heard_origin.load(std::memory_order_acquire);
  int64_t heard = 0;
  if (origin == ORIGIN_PENDING) {
    heard = static_cast<int64_t>(clock.reported_bytes.load(std::memory_order_acquire));
  } else if (origin == ORIGIN_NONE) {
    // A paused device calls no more back; what it had is heard by now, and
    // the cap at the sound handed over keeps the clock from running past it.
    uint64_t elapsed = ElapsedBytes(reading.callback_counter, now, SDL_GetPerformanceFrequency(),
                                    device.bytes_per_second);
    heard = static_cast<int64_t>(
        BufferHeardBytes(reading.heard_at_callback, elapsed, reading.sound_bytes));
    if (reading.sound_bytes > 0) {
      SayClock(CLOCK_SDL_BUFFER, SDL_GetCurrentAudioDriver());
    }
  } else {
    heard = origin + CounterBytes(now, SDL_GetPerformanceFrequency(), device.bytes_per_second);
    SayClock(CLOCK_SDL_REPORTS, SDL_GetCurrentAudioDriver());
  }
  return ReportHeard(device, heard, reading.sound_bytes);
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

// The intro's own stream, when PulseAudio's server answers; the device's
// queue is the stream's from here on.
bool OpenOwnStream(HWAVEOUT__& device) {
  if (!PulseStreamWanted()) return false;
  device.pulse_stream = OpenPulseStream(device.format, &device.queue);
  return device.pulse_stream != nullptr;
}

// ALSA's library prints its own complaints on stderr (a dozen "ALSA lib ...
// Unknown PCM default" lines where there is no card), where only the
// program's lines belong. Its error handler is set to one that says nothing,
// in the copy of the library that SDL's ALSA driver will find loaded; the
// library stays loaded for that. Without ALSA there is nothing to quiet.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set_handler =
      reinterpret_cast<int (*)(ErrorHandler)>(dlsym(library, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(SilentAlsaError);
}

// An SDL device, paused, with the latency probe where SDL plays through
// PulseAudio. MMSYSERR_NODRIVER when SDL's audio does not start,
// MMSYSERR_BADDEVICEID when it has no device to give.
MMRESULT OpenSdlOutput(HWAVEOUT__& device) {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MMSYSERR_NODRIVER;
  // SDL opens a device paused; it stays so until the first write.
  device.device = OpenSdlDevice(device, &device.device_buffer_bytes);
  if (device.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_BADDEVICEID;
  }
  ResetClock(device);
  // Pending before the probe's thread runs, so its first report is not
  // overwritten; without a probe there is nothing to wait for.
  device.clock.heard_origin.store(ORIGIN_PENDING);
  device.latency_probe = StartPulseLatencyProbe(&device.clock, device.bytes_per_second);
  if (device.latency_probe == nullptr) device.clock.heard_origin.store(ORIGIN_NONE);
  return MMSYSERR_NOERROR;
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
  device->format = *format;
  device->queue = WaveQueue{};
  device->started = false;
  device->device = 0;
  device->device_buffer_bytes = 0;
  device->latency_probe = nullptr;
  device->pulse_stream = nullptr;
  // The byte rate from the rate and the frame size: the format's own average
  // is not trusted (ReportPosition says why).
  device->bytes_per_second = format->nSamplesPerSec * format->nBlockAlign;
  device->clock.heard_origin.store(ORIGIN_NONE);
  ResetClock(*device);
  if (!OpenOwnStream(*device)) {
    MMRESULT opened = OpenSdlOutput(*device);
    if (opened != MMSYSERR_NOERROR) return opened;
  }
  device->in_use = true;
  *handle = device;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
  MMRESULT accepted = AcceptWaveHeader(handle, header, header_size);
  if (accepted != MMSYSERR_NOERROR) return accepted;
  HWAVEOUT__* device = LiveDevice(handle);
  if (device->pulse_stream != nullptr) {
    LockPulseStream(device->pulse_stream);
    AppendWaveHeader(device->queue, header);
    StartPulseStream(device->pulse_stream);
    UnlockPulseStream(device->pulse_stream);
    return MMSYSERR_NOERROR;
  }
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
  if (device->pulse_stream != nullptr) {
    // A new stream drops what the server held of the old one; its count,
    // like the queue's, starts from 0.
    LockPulseStream(device->pulse_stream);
    ClearWaveQueue(device->queue);
    RestartPulseStream(device->pulse_stream);
    device->clock.reported_bytes.store(0, std::memory_order_release);
    UnlockPulseStream(device->pulse_stream);
    return MMSYSERR_NOERROR;
  }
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
  PendPulseOrigin(device->latency_probe, &device->clock);
  SDL_UnlockAudioDevice(device->device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  HWAVEOUT__* device = LiveDevice(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (device->queue.head != nullptr) return WAVERR_STILLPLAYING;
  if (device->pulse_stream != nullptr) {
    ClosePulseStream(device->pulse_stream);
    device->pulse_stream = nullptr;
    device->in_use = false;
    return MMSYSERR_NOERROR;
  }
  StopPulseLatencyProbe(device->latency_probe);
  device->latency_probe = nullptr;
  CloseSdlDevice(*device);
  device->in_use = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return MMSYSERR_NOERROR;
}
